// qxnet's game: the program's emulation thread runs the started netplay game
// with stand-in picture, sound, input and clock and the real session, and
// every confirmed frame is logged, so the logs of all peers can be compared.
// Log lines: "start: index I frame F"; "frame F word W ram C cart C nt C
// pal C [state C] [chat=[LINE]]..." once the machine has run frame F;
// "ahead F U" (Back Buffer: U own frames were queued past F when it was
// confirmed); "end: REASON".
#pragma once
#include <cstdint>
#include <map>
#include <string>

class NES;
class NetplaySession;

struct PlayOptions {
  int frames = 0;            // end after this many confirmed frames of the game
  std::string logPath;       // the per-frame log ("-" or empty: standard output)
  unsigned seed = 1;         // the scripted hands of this peer
  std::map<int64_t, std::string> chat;  // local frame count -> a line to say
  int limitSeconds = 60;
  bool realTime = false;     // pace the frames by the system clock (60 Hz)
  // After the last frame, hold the game until every joiner has closed its
  // link (a host's UDP tunnel closed at once would cut off the frames it has
  // not delivered yet); otherwise a short while.
  bool lingerForPeers = false;
};

// Runs the game the session has agreed on `machine` (StartGame included)
// until the frames are played, the game ends or the limit passes. The log
// ends with "end: REASON"; standard output gets "longest-wait: N ms", the
// longest time between two confirmed frames. 0 when the frames were
// played, 1 otherwise.
int PlayNetplayGame(NetplaySession& session, NES& machine, const PlayOptions& options);

// Until every joiner and spectator link of the host has closed (what they
// still send is read and dropped) or the limit has passed.
void WaitForPeersToClose(NetplaySession& session, int limitSeconds);
