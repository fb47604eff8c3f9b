// What the emulation thread drives besides the machine: the renderer, the
// input object, the sound stream, the clock, the main window, and the
// netplay and shortcut-key layers. Each is a small interface so that the
// thread runs the same code in the program (bound to the DirectX objects by
// shell/emulation_host_win.h) and in tests (bound to fakes). A null pointer
// in EmulationHost stands for a part that does nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "netplay/netplay_frame.h"

class NES;
class WaveWriter;

// The renderer, as the thread uses it once per pass.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The buffers the PPU draws into; null when there are none yet.
  virtual uint8_t* ScreenBuffer() = 0;
  virtual uint8_t* LineAttributes() = 0;
  virtual void Render() = 0;
  virtual void Present() = 0;
  // The frame-rate text, or null to clear it.
  virtual void SetInfoText(const char* text) = 0;
  virtual void SetDiskLamp(bool on) = 0;
  // An on-screen message shown for a while, or null to clear it.
  virtual void ShowMessage(const char* text) = 0;
  // A chat line over the picture (a movie's chat, a line sent offline),
  // without cursor.
  virtual void SetChatText(const char* text) {}
  // Full screen: flip to the GDI surface so windows can be seen (on) or back.
  virtual int SetDialogMode(int on) = 0;
  // True while a light gun is the expansion controller; the aim is -1, -1
  // when the mouse is outside the picture.
  virtual bool ZapperMode() = 0;
  virtual void AimZapperFromMouse(int* x, int* y) = 0;
};

// The keyboard and controllers: rewrites the input table. Keys typed into
// another window of the program never reach the game.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll() = 0;
  // The poll while the thread is paused: false, with nothing polled, while
  // another window of the program has the keyboard (a key-binding dialog
  // may be reading the table); the shortcut keys wait then too.
  virtual bool PollWhilePaused() {
    Poll();
    return true;
  }
};

// Renders `bytes` bytes of samples into `buffer` (the machine's sound unit).
using SampleRenderer = void (*)(void* context, void* buffer, int bytes);

// The looping sound stream.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void StartStream() = 0;
  virtual void PauseStream() = 0;
  virtual void ResumeStream() = 0;
  virtual void StopStream() = 0;
  virtual void GetStreamFormat(int* rate, int* bits) = 0;
  // The sound step of one frame: when the stream plays, is not paused and a
  // new block is due, renders it in place and hands the same bytes to the
  // recorder (which drops them unless it records). 1 when a block was filled.
  virtual int FillStreamBlock(SampleRenderer render, void* context, WaveWriter* recorder) = 0;
};

// The pacing clock's source: the millisecond tick count and a sleep.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual uint32_t Now() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

// Messages the thread posts to the main window it was started with. The
// window may be null (tests, tools); the port then decides where the report
// goes.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  // FatalError: the text stays valid until the thread is resumed.
  virtual void PostFatalError(void* window, const char* text) = 0;
  virtual void PostChatLinesReady(void* window, int wParam) = 0;
};

// The netplay session and the direct link as the thread asks about them.
// The defaults describe a program with no link at all.
class LinkPort {
 public:
  virtual ~LinkPort() = default;
  // 0 no netplay game, 1 an own netplay game, 2 a Kaillera game.
  virtual int NetplayState() { return 0; }
  // A netplay game runs or the direct link is connected.
  virtual bool IsLinkBusy() { return false; }
  // A host or join handshake has completed (the worker result is +1).
  virtual bool HandshakeCompleted() { return false; }
  // Raises the session's stop request, so that a blocked exchange returns.
  virtual void RaiseStopRequest() {}
  // Closes the link the direct-link game ran on (nothing when it is not
  // open, or when another link has been opened since it ended).
  virtual void CloseDirectLink() {}
  // The netplay chat display: a line to show, or all lines cleared (a
  // playing movie's chat goes there too).
  virtual void PushDisplayLine(const char* text) {}
  virtual void ClearDisplay() {}
  // The direct link (each fails without one): the start of a game, one
  // exchange of 8-byte blocks per frame (`machine` runs the frame next), a
  // poll of the peer's bytes, where the peer stands (1 ahead, 0 in step, -1
  // nothing yet) and this side's role.
  virtual int DirectLinkSynchronize() { return -1; }
  virtual int DirectLinkExchange(uint8_t local[8], uint8_t peer[8], NES* machine) { return -1; }
  virtual bool DirectLinkReceive() { return false; }
  virtual int DirectLinkSyncState() { return 0; }
  virtual bool DirectLinkHost() { return false; }
  // The state file both sides of the direct link load and save: the game's
  // base name with "stn" in the state folder (created when missing).
  virtual std::string NetStateFile(NES& machine) { return std::string(); }
  // The frame chat queued for the next frame outside an own netplay game
  // (lines typed offline, bridge lines while a movie records): `lines`
  // comes in empty and leaves with them.
  virtual void TakeFrameChat(std::vector<std::string>& lines) {}

  // A netplay game's frames. Lockstep: one frame's exchange (the host sends
  // `image` with it); false ends the game.
  virtual bool ExchangeFrame(uint8_t input, NetplayFrame& out, const std::vector<uint8_t>& image,
                             NES* machine) {
    return false;
  }
  // Back Buffer: queue the own input (false ends the game); poll for a
  // confirmed frame (1 ready, 0 none yet, -1 failure); the confirmed word
  // with the own byte of the k-th unconfirmed input.
  virtual bool QueueLocalInput(uint8_t input) { return false; }
  virtual int PollFrame(NetplayFrame& out, const std::vector<uint8_t>& image, NES* machine) {
    return -1;
  }
  virtual uint32_t PredictInput(uint32_t word, int k) { return word; }
  // Local inputs queued and not confirmed yet (0..8).
  virtual int UnconfirmedInputs() { return 0; }
  // 0 host, 1-3 player, 4 spectator.
  virtual int OwnIndex() { return 0; }
  virtual bool BackBuffer() { return false; }
  // The own player's agreed input delay in frames (0 for a spectator).
  virtual int OwnDelay() { return 0; }
  virtual bool StateTransferAllowed() { return false; }
  // The game's player slots.
  virtual int Players() { return 2; }
  // Ends the netplay game (the session's Stop).
  virtual void EndGame() {}
  // A netplay game has begun (an earlier one may have ended without EndGame).
  virtual void GameStarted() {}
};

// The shortcut keys, polled once per pass (every 20 ms while paused).
class ShortcutPoller {
 public:
  virtual ~ShortcutPoller() = default;
  // keyboardMode: the game runs with a keyboard as its expansion
  // controller, whose plain keys are not shortcuts.
  virtual void PollShortcutKeys(bool keyboardMode) = 0;
};

struct EmulationHost {
  FrameSink* video = nullptr;
  InputSource* input = nullptr;
  SoundSink* sound = nullptr;
  WaveWriter* recorder = nullptr;
  HostClock* clock = nullptr;  // null: the system's tick count and sleep
  MainWindowPort* window = nullptr;
  LinkPort* link = nullptr;
  ShortcutPoller* shortcuts = nullptr;
};
