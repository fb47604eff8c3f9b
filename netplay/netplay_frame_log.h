// The per-frame log of a netplay game, a test tool: one line for every
// confirmed frame with checksums of the machine's memory once it has run
// that frame, so that the logs of all peers of one game can be compared
// frame by frame (tools/compare_netplay_logs.py). Written by the netplay
// harness and, when its settings ask for it, by the program.
// Lines: "start: index I frame F"; "frame F word W ram C cart C nt C pal C
// [state C] [chat=[LINE]]..."; the caller's own lines; "end: REASON".
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class NES;

// One frame line's fields (no chat, no newline); "state C" adds the
// checksum of the whole state image.
std::string FrameLogLine(uint32_t frame, uint32_t word, NES& machine, bool withState);

class NetplayFrameLog {
 public:
  NetplayFrameLog() = default;
  NetplayFrameLog(const NetplayFrameLog&) = delete;
  NetplayFrameLog& operator=(const NetplayFrameLog&) = delete;
  ~NetplayFrameLog() { Close(); }

  // Writes to a new file ("-": standard output). With flushEachLine every
  // line reaches the file at once (for a reader that follows it),
  // otherwise at End. False when the file cannot be made.
  bool Open(const std::string& path, bool flushEachLine);
  bool IsOpen() const { return file_ != nullptr; }
  // A write failed: nothing more is written until the file is closed.
  bool Failed() const { return failed_; }

  void Start(int ownIndex, uint32_t frame);
  // The machine has just run this frame with this word; the chat lines
  // came with it. Every 600th frame also checks the whole state.
  void Write(uint32_t frame, uint32_t word, NES& machine, const std::vector<std::string>& chat);
  void WriteLine(const std::string& line);
  // "end: REASON", then the file is closed.
  void End(const std::string& reason);
  void Close();

  // A frame confirmed by the exchange is run by the machine after the
  // exchange returns: Confirmed keeps it, WriteConfirmed writes it at the
  // next exchange, when the machine has run it. WriteConfirmed returns the
  // frame written, or -1 when none was kept.
  void Confirmed(uint32_t frame, uint32_t word, const std::vector<std::string>& chat);
  int64_t WriteConfirmed(NES& machine);
  // The kept frame is dropped (the game ended before the machine ran it).
  void ForgetConfirmed() { pending_ = false; }

 private:
  void Put(std::string line);

  FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool flushEachLine_ = false;
  bool failed_ = false;
  bool pending_ = false;
  uint32_t pendingFrame_ = 0;
  uint32_t pendingWord_ = 0;
  std::vector<std::string> pendingChat_;
};
