// The emulation thread's link port bound to a netplay session (and, in the
// program, to the direct link's object): the program and the netplay
// harness run the thread against the same code.
#pragma once
#include <string>

#include "netplay/netplay_frame_log.h"
#include "shell/emulation_host.h"

class NetplaySession;
class NetSocket;

class SessionLink : public LinkPort {
 public:
  // Without a direct link the link is busy exactly while a game runs.
  explicit SessionLink(NetplaySession& session, NetSocket* directLink = nullptr)
      : session_(session), directLink_(directLink) {}
  ~SessionLink() override;

  int NetplayState() override;
  bool IsLinkBusy() override;
  bool HandshakeCompleted() override;
  void RaiseStopRequest() override;
  void CloseDirectLink() override;
  void PushDisplayLine(const char* text) override;
  void ClearDisplay() override;
  void TakeFrameChat(std::vector<std::string>& lines) override;
  bool ExchangeFrame(uint8_t input, NetplayFrame& out, const std::vector<uint8_t>& image,
                     NES* machine) override;
  bool QueueLocalInput(uint8_t input) override;
  int PollFrame(NetplayFrame& out, const std::vector<uint8_t>& image, NES* machine) override;
  uint32_t PredictInput(uint32_t word, int k) override;
  int UnconfirmedInputs() override;
  int OwnIndex() override;
  bool BackBuffer() override;
  int OwnDelay() override;
  bool StateTransferAllowed() override;
  int Players() override;
  void EndGame() override;
  void GameStarted() override;
  int DirectLinkSynchronize() override;
  int DirectLinkExchange(uint8_t local[8], uint8_t peer[8], NES* machine) override;
  bool DirectLinkReceive() override;
  int DirectLinkSyncState() override;
  bool DirectLinkHost() override;
  std::string NetStateFile(NES& machine) override;

  // A test tool: every netplay game (own or Kaillera) writes its confirmed
  // frames to this file (made anew at the game's first frame, closed at its
  // end), and so does every direct-link game (made anew at its start, closed
  // with the link: the thread's failed step, its stop or the next game's
  // start); empty, the default, logs nothing. Set before the thread starts.
  void SetFrameLogPath(const std::string& path) { frameLogPath_ = path; }

 protected:
  // The running game's frame log, opened at its first frame; null when no
  // log is asked for or its file could not be made.
  NetplayFrameLog* GameFrameLog();
  void EndFrameLog();
  void EndDirectLinkLog();

 private:
  NetplaySession& session_;
  NetSocket* directLink_;
  std::string frameLogPath_;
  NetplayFrameLog frameLog_;
  bool frameLogTried_ = false;  // this game's log was opened or refused
  bool directLinkLog_ = false;  // the log is the direct-link game's
  int directLinkFrame_ = 0;     // frames of the direct-link game exchanged
  int kailleraFrames_ = 0;      // frames of a Kaillera game exchanged
};
