// The emulation thread: runs the current machine frame by frame. The
// user-interface thread never calls into a running machine: it sends
// EmulatorCommand codes through the one-slot mailbox and waits until the
// thread has carried each out, or it pauses the thread (nested) before it
// touches the machine itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/chat_typing.h"
#include "base/thread_sync.h"
#include "core/movie_link.h"
#include "media/frame_sound.h"
#include "shell/emulation_host.h"
#include "shell/frame_pacer.h"
#include "shell/mailbox.h"

class NES;
class WaveWriter;

// Why a WAV recording could not be finished, naming its file: where one
// written whole was kept, or that the file could not be written.
const char* WaveFailureText(const WaveWriter& recorder);

enum EmulatorCommand : int {
  kEmuExit = -1,
  kEmuNone = 0,
  kEmuStart = 1,
  kEmuPause = 2,
  kEmuResume = 3,
  kEmuShowMessage = 4,       // pointer: text
  kEmuDialogMode = 5,        // value 1 on, 0 off
  kEmuUserPause = 6,
  kEmuOneFrame = 7,
  kEmuThrottle = 8,
  kEmuFrameSkipAuto = 9,
  kEmuFrameSkipUp = 10,
  kEmuFrameSkipDown = 11,
  kEmuHardReset = 12,
  kEmuSoftReset = 13,
  kEmuDirectLinkStart = 14,
  kEmuNetplayStarted = 15,
  kEmuNetplayEnd = 16,
  kEmuStopAutoMovie = 17,
  kEmuStateLoad = 18,        // pointer: path; integer: slot or -1
  kEmuStateSave = 19,        // pointer: path; integer: slot or -1
  kEmuDisk = 20,             // value 0 eject, 1..8 insert side value - 1
  kEmuExpansion = 21,        // value: ExpansionDeviceType
  kEmuSoundChannel = 22,     // value: channel 0..13
  kEmuScreenshot = 23,
  kEmuMoviePlay = 24,        // pointer: path
  kEmuMovieRecord = 25,      // pointer: path
  kEmuMovieAppend = 26,      // pointer: path
  kEmuMovieStop = 27,
  kEmuWaveStart = 28,        // pointer: path
  kEmuWaveStop = 29,
  kEmuTapePlay = 30,         // pointer: path
  kEmuTapeRecord = 31,       // pointer: path
  kEmuTapeStop = 32,
  kEmuBarcode = 33,          // pointer: digit string; integer: length
  kEmuTurboFileBank = 34,    // value: bank number
};

// The mailbox state.
enum EmulationState : int { kEmuStateNone = 0, kEmuStateRunning = 1, kEmuStatePaused = 2 };

// Priority index 0..6 -> thread priority (idle .. time critical).
constexpr int kPriorityCount = 7;
extern const int kThreadPriorityTable[kPriorityCount];
constexpr int kDefaultPriorityIndex = 3;

// A command the direct link carries to both sides (code 12, 13, 18, 19, 20).
struct DirectLinkCommand {
  int command;
  int argument;
};


constexpr int kFatalErrorTextSize = 512;

// The on-screen names of the sound channels of command 22, by index.
constexpr int kSoundChannelNames = 14;
extern const char* const kSoundChannelName[kSoundChannelNames];

class EmulationThread {
 public:
  EmulationThread() = default;
  explicit EmulationThread(const EmulationHost& host) { SetHost(host); }
  // Stops a running thread.
  ~EmulationThread();
  EmulationThread(const EmulationThread&) = delete;
  EmulationThread& operator=(const EmulationThread&) = delete;

  // The parts the thread drives. Only while no thread runs.
  void SetHost(const EmulationHost& host);

  // Stops a running thread, then starts one for the machine (may be null)
  // that posts its messages to `window`. Returns once the thread has
  // carried out the start command: 1, or 0 when an event or the thread
  // could not be made (the caller keeps the machine; no thread runs).
  int Start(void* window, NES* machine);
  // Ends the thread: raises the netplay stop request first while a netplay
  // game runs, sends the exit command, waits for the thread to end.
  void Stop();
  // Nested: each Pause needs one Resume. Without a thread both do nothing.
  void Pause();
  void Resume();

  // Each waits until the thread has carried the command out; nothing
  // without a thread. Commands are accepted while paused too.
  void SendCommand(int code, const void* pointer, int integer);
  void SendCode(int code) { SendCommand(code, nullptr, -1); }
  // The value travels in the pointer word.
  void SendCodeValue(int code, int value) {
    SendCommand(code, MailboxCommand::FromValue(value), -1);
  }

  // Index 0..6 (others are brought into range); applied at once while a
  // thread exists.
  void SetPriority(int index);
  int PriorityIndex() const { return priorityIndex_; }
  // The priority the system reports for the running thread.
  int AppliedPriority() const { return thread_.Priority(); }

  int State() const { return state_; }
  bool Exists() const { return state_ != kEmuStateNone; }
  int PauseCount() const { return pauseCount_; }
  NES* Machine() const { return machine_; }
  void* Window() const { return window_; }

  // The text of the last error the thread reported.
  const char* FatalErrorText() const { return fatalErrorText_; }
  // Commands waiting to travel over the direct link (read by its step).
  std::deque<DirectLinkCommand>& DirectLinkCommandQueue() { return directLinkQueue_; }
  // Frames the direct link's game has exchanged since its start (any thread).
  int DirectLinkFrames() const { return directLinkFrames_.load(); }
  // The host's state image waiting to go out with the next netplay frame.
  const std::vector<uint8_t>& PendingStateImage() const { return pendingStateImage_; }
  uint32_t LastConfirmedWord() const { return lastConfirmedWord_; }

 private:
  // What the running machine's movies show and tell, routed to the host.
  class MachineLink final : public MovieLink {
   public:
    explicit MachineLink(EmulationThread& owner) : owner_(owner) {}
    void ShowMessage(const char* text) override { owner_.host_.video->ShowMessage(text); }
    void SetChatText(const char* text) override { owner_.host_.video->SetChatText(text); }
    void PushChatDisplayLine(const char* text) override { owner_.host_.link->PushDisplayLine(text); }
    void ClearChatDisplay() override { owner_.host_.link->ClearDisplay(); }
    void ChatLinesReady() override { owner_.host_.window->PostChatLinesReady(owner_.window_, 0); }

   private:
    EmulationThread& owner_;
  };

  // State of the running thread, reset when it starts.
  struct Locals {
    bool threadPaused = false;
    bool userPause = false;
    bool throttle = false;
    int frameSkip = 0;
    bool oneFrame = false;
    bool skipRun = false;
    bool catchUp = false;
    int stallCount = 0;
    // A direct-link game runs (command 14 until its link ends).
    bool directLinkGame = false;
    // A failure ended the direct link: the end is said at this time.
    bool linkClosedText = false;
    uint32_t linkClosedTextAt = 0;
    PacingClock pacing;
    FrameRateMeter meter;
  };

  static void ThreadProc(void* self);
  void Run();
  void Exit();
  void Execute(const MailboxCommand& command);
  void RunPass();
  bool RunOneFrame(bool draw);
  bool StepFrameInput();
  // Offline: each line of the frame chat goes into the recording movie, over
  // the picture and to the chat window.
  void TakeFrameChat(NES& nes);
  // The movie's step of a frame; a recording whose file fails has stopped
  // (the old movie stays), which is said, and the game goes on.
  void MovieFrame(NES& nes);
  // The sound step of one frame; 1 when a block was filled.
  int StreamSoundFrame(bool skip);
  // A WAV recording holds the sound of the frames that ran, whatever the
  // stream's cursor does: each frame's share is rendered after the frame,
  // written to the file and queued for the stream.
  void StartFrameSound(int rate, int bits);
  void RecordFrameSound();
  void ShowRecorderFailure();
  void ApplyDiskCommand(int value);
  // The netplay game's frames and its end.
  void PollFrameInput();
  uint8_t LocalInputByte();
  void RunBackBufferFrame(bool draw);
  bool ApplyNetplayFrame(const NetplayFrame& frame);
  void NetplayStarted();
  void LoadNetplayState(const char* path);
  void EndNetplayGame();
  void AbortNetplayGame(const char* text);
  void ClearBackBuffer();
  void PointPpuAtConfirmedPicture();
  void CopyConfirmedPictureOut();
  void StopAutomaticMovie();
  // Command 14, one frame's exchange of the direct link, and the end of its
  // game when the link fails or is closed, or a failure (its text) ends it.
  void StartDirectLinkGame();
  bool DirectLinkStep(NES& nes);
  void EndDirectLinkGame(const char* failure = nullptr);
  void HandBuffers();
  bool ThrottleKeyDown() const;
  // The running game's expansion controller is a keyboard (only Alt
  // combinations are shortcut keys then).
  bool KeyboardControllerRuns() const;
  void Report(const char* text);
  void Show(const char* text);
  void ShowFailure(const char* text);
  void ShowFormat(const char* format, ...);

  EmulationHost host_;
  CommandMailbox mailbox_;
  WorkerThread thread_;
  void* window_ = nullptr;
  NES* machine_ = nullptr;
  int state_ = kEmuStateNone;
  int pauseCount_ = 0;
  int priorityIndex_ = kDefaultPriorityIndex;

  Locals local_;
  MachineLink movieLink_{*this};
  bool autoMovieDeclined_ = false;
  std::string netStateFile_;
  std::deque<DirectLinkCommand> directLinkQueue_;
  std::atomic<int> directLinkFrames_{0};
  AudioFrameSizer frameSizer_{0, 16, 60};
  FrameSoundQueue frameSound_;
  std::vector<uint8_t> frameSamples_;
  // Reused each frame, so that a frame without chat allocates nothing.
  std::vector<std::string> frameChat_;
  // A netplay game: the host's state to send, and the Back Buffer's last
  // confirmed picture (drawn into by confirmed frames; the predicted present
  // is run ahead from it), its word and the run-ahead store.
  struct ConfirmedPicture {
    std::vector<uint8_t> screen;
    std::vector<uint8_t> attributes;
    bool valid = false;
    bool stale = false;
  };
  std::vector<uint8_t> pendingStateImage_;
  std::vector<uint8_t> runAheadStore_;
  ConfirmedPicture confirmed_;
  uint32_t lastConfirmedWord_ = 0;
  std::vector<uint32_t> predicted_;
  char fatalErrorText_[kFatalErrorTextSize] = {};
  char messageText_[128] = {};
  char infoText_[64] = {};
};

// The process-wide emulation thread (no thread until Start). The program
// binds it to the DirectX objects before the first Start.
extern EmulationThread emulationThread;
