#include "shell/emulation_thread.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/archive.h"
#include "base/config.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/paths.h"
#include "core/apu.h"
#include "core/expad.h"
#include "core/nes.h"
#include "core/pad.h"
#include "core/ppu.h"
#include "mappers/mapper.h"
#include "netplay/net_socket.h"
#include "netplay/state_image.h"
#include "media/input_state.h"
#include "media/screen_text.h"
#include "media/wave_writer.h"

const int kThreadPriorityTable[kPriorityCount] = {-15, -2, -1, 0, 1, 2, 15};

const char* const kSoundChannelName[kSoundChannelNames] = {
    "Master ", "Rectangle 1", "Rectangle 2", "Triangle ", "Noise ", "DPCM ", "Ex CH1 ",
    "Ex CH2 ", "Ex CH3 ", "Ex CH4 ", "Ex CH5 ", "Ex CH6 ", "Ex CH7 ", "Ex CH8 ",
};

EmulationThread emulationThread;

namespace {

// The held throttle key is the shortcut of menu command 36882, whose binding
// lives in this slot (its alternate 128 slots further on).
constexpr int kThrottleHoldSlot = 24;

// A netplay game's texts.
constexpr char kDisconnectedText[] = "Netplay disconnected.";
constexpr char kStateRejectedText[] = "Netplay state rejected.";
// A spectator's own index; Back Buffer's largest count of unconfirmed frames.
constexpr int kSpectator = 4;
constexpr int kMaxUnconfirmed = 8;
// The largest state file the host sends to its peers.
constexpr size_t kNetStateFileMax = 0x80000;
constexpr size_t kLineAttributeBytes = kScreenLines;

constexpr const char* kDiskSideText[8] = {
    "Change Disk1 SideA.", "Change Disk1 SideB.", "Change Disk2 SideA.", "Change Disk2 SideB.",
    "Change Disk3 SideA.", "Change Disk3 SideB.", "Change Disk4 SideA.", "Change Disk4 SideB.",
};

// Stand-ins for the parts a host leaves out.
class NullFrameSink final : public FrameSink {
 public:
  uint8_t* ScreenBuffer() override { return nullptr; }
  uint8_t* LineAttributes() override { return nullptr; }
  void Render() override {}
  void Present() override {}
  void SetInfoText(const char*) override {}
  void SetDiskLamp(bool) override {}
  void ShowMessage(const char*) override {}
  int SetDialogMode(int) override { return 1; }
  bool ZapperMode() override { return false; }
  void AimZapperFromMouse(int* x, int* y) override { *x = *y = -1; }
};

class NullInput final : public InputSource {
 public:
  void Poll() override {}
};

class NullSound final : public SoundSink {
 public:
  void StartStream() override {}
  void PauseStream() override {}
  void ResumeStream() override {}
  void StopStream() override {}
  void GetStreamFormat(int* rate, int* bits) override {
    *rate = 22050;
    *bits = 16;
  }
  int FillStreamBlock(SampleRenderer, void*, WaveWriter*) override { return 0; }
};

class SystemClock final : public HostClock {
 public:
  uint32_t Now() override { return SystemMilliseconds(); }
  void Sleep(uint32_t ms) override { SleepMilliseconds(ms); }
};

class NullWindow final : public MainWindowPort {
 public:
  void PostFatalError(void*, const char*) override {}
  void PostChatLinesReady(void*, int) override {}
};

class NullShortcuts final : public ShortcutPoller {
 public:
  void PollShortcutKeys(bool) override {}
};

NullFrameSink nullVideo;
NullInput nullInput;
NullSound nullSound;
SystemClock systemClock;
NullWindow nullWindow;
LinkPort noLink;
NullShortcuts nullShortcuts;

// An automatic recording (one the player did not ask for) is running.
bool AutomaticMovieRuns(const NES* nes) {
  return nes && nes->autoMovie && (nes->movieRecord || nes->moviePlay);
}

void RenderFromApu(void* context, void* buffer, int bytes) {
  static_cast<APU*>(context)->RenderSamples(buffer, bytes);
}

void PlayFrameSound(void* context, void* buffer, int bytes) {
  static_cast<FrameSoundQueue*>(context)->Pop(buffer, static_cast<uint32_t>(bytes));
}

// How much recorded sound may wait for the stream: a second, more than the
// largest block.
uint32_t FrameSoundCapacity(int rate, int bits) {
  return static_cast<uint32_t>(rate) * static_cast<uint32_t>(bits / 8);
}

}  // namespace

EmulationThread::~EmulationThread() { Stop(); }

void EmulationThread::SetHost(const EmulationHost& host) {
  host_ = host;
  if (!host_.video) host_.video = &nullVideo;
  if (!host_.input) host_.input = &nullInput;
  if (!host_.sound) host_.sound = &nullSound;
  if (!host_.clock) host_.clock = &systemClock;
  if (!host_.window) host_.window = &nullWindow;
  if (!host_.link) host_.link = &noLink;
  if (!host_.shortcuts) host_.shortcuts = &nullShortcuts;
}

// ---------------------------------------------------------------------------
// The user-interface side.

int EmulationThread::Start(void* window, NES* machine) {
  Stop();
  if (!host_.video) SetHost(host_);
  if (!mailbox_.Open()) return 0;
  window_ = window;
  machine_ = machine;
  SetMovieLink(&movieLink_);
  // The start command waits in the slot for the thread to come up.
  mailbox_.Post(kEmuStart, nullptr, -1);
  state_ = kEmuStateNone;
  pauseCount_ = 0;
  if (!thread_.Start(&EmulationThread::ThreadProc, this)) {
    mailbox_.Close();
    SetMovieLink(nullptr);
    return 0;
  }
  thread_.SetPriority(kThreadPriorityTable[priorityIndex_]);
  mailbox_.WaitAcknowledge();
  state_ = kEmuStateRunning;
  return 1;
}

void EmulationThread::Stop() {
  if (state_ == kEmuStateNone) return;
  // A frame waiting for the peer (own netplay or the direct link) returns.
  if (host_.link->NetplayState() != 0 || host_.link->IsLinkBusy()) host_.link->RaiseStopRequest();
  // The exit command is not acknowledged: the end of the thread is.
  mailbox_.Post(kEmuExit, nullptr, -1);
  thread_.Join();
  state_ = kEmuStateNone;
  mailbox_.Close();
  host_.link->CloseDirectLink();
  if (&GetMovieLink() == &movieLink_) SetMovieLink(nullptr);
}

void EmulationThread::Pause() {
  if (state_ == kEmuStateNone) return;
  if (state_ == kEmuStateRunning) {
    mailbox_.Send(kEmuPause, nullptr, -1);
    state_ = kEmuStatePaused;
  }
  pauseCount_++;
}

void EmulationThread::Resume() {
  if (state_ != kEmuStatePaused) return;
  if (--pauseCount_ > 0) return;
  pauseCount_ = 0;
  mailbox_.Send(kEmuResume, nullptr, -1);
  state_ = kEmuStateRunning;
}

void EmulationThread::SendCommand(int code, const void* pointer, int integer) {
  if (state_ == kEmuStateNone) return;
  mailbox_.Send(code, pointer, integer);
}

void EmulationThread::SetPriority(int index) {
  if (index < 0) index = 0;
  if (index >= kPriorityCount) index = kPriorityCount - 1;
  priorityIndex_ = index;
  if (thread_.Exists()) thread_.SetPriority(kThreadPriorityTable[index]);
}

// ---------------------------------------------------------------------------
// The thread.

void EmulationThread::ThreadProc(void* self) { static_cast<EmulationThread*>(self)->Run(); }

void EmulationThread::Run() {
  local_ = Locals{};
  local_.meter.Reset();
  for (;;) {
    local_.oneFrame = false;
    const MailboxCommand command = mailbox_.Take();
    if (command.code == kEmuExit) {
      Exit();
      return;
    }
    if (command.code != kEmuNone) {
      try {
        Execute(command);
      } catch (const char* text) {
        Report(text);
        mailbox_.Acknowledge();
      } catch (...) {
        Report(GetMessageText(kMsgUnexpectedError));
        mailbox_.Acknowledge();
      }
    }
    if (local_.threadPaused) {
      if (host_.input->PollWhilePaused()) host_.shortcuts->PollShortcutKeys(false);
      host_.clock->Sleep(20);
      continue;
    }
    try {
      RunPass();
    } catch (const char* text) {
      Report(text);
    } catch (...) {
      Report(GetMessageText(kMsgUnexpectedError));
    }
  }
}

// An error inside the thread: tell the main window and idle until resumed.
void EmulationThread::Report(const char* text) {
  std::snprintf(fatalErrorText_, sizeof fatalErrorText_, "%s", text ? text : "");
  host_.window->PostFatalError(window_, fatalErrorText_);
  local_.pacing.Restart(host_.clock->Now());
  local_.threadPaused = true;
}

void EmulationThread::Exit() {
  ChatTypingFlag.exchange(0);
  try {
    if (host_.link->NetplayState() != 0 && machine_) EndNetplayGame();
    if (AutomaticMovieRuns(machine_)) machine_->StopMovie();
  } catch (...) {
    // The thread ends whatever the movie file did.
  }
  host_.sound->StopStream();
  if (host_.recorder) host_.recorder->Close();
  frameSound_.Stop();
}

const char* WaveFailureText(const WaveWriter& recorder) {
  if (*recorder.Kept()) return KeptRecordingText(recorder.Kept());
  return FormatMessageNamingFile(kMsgWriteFailed, recorder.Path());
}

void EmulationThread::Show(const char* text) { host_.video->ShowMessage(text); }

// A failure the game survives, on one line of the picture. A text naming a
// file has the path on a line of its own at the end: the line shows the
// file's own name, which fits where a whole path would run off the picture.
void EmulationThread::ShowFailure(const char* text) {
  std::string line = text ? text : GetMessageText(kMsgUnexpectedError);
  // A text about a file names it by its own name: the message with the path
  // on a line of its own, or "cannot open" with the path at its end.
  const std::string open = GetMessageText(kMsgCannotOpenFile);
  const size_t openPath = open.find("%s");
  const size_t pathStart = line.rfind('\n');
  if (pathStart != std::string::npos) {
    line = MessageLineNamingFile(line.substr(0, pathStart), GetFileName(line.substr(pathStart + 1)));
  } else if (openPath != std::string::npos && openPath + 2 == open.size() &&
             line.size() > openPath && line.compare(0, openPath, open, 0, openPath) == 0) {
    std::string message = open.substr(0, openPath);
    while (!message.empty() && message.back() == ' ') message.pop_back();
    line = MessageLineNamingFile(message, GetFileName(line.substr(openPath)));
  }
  // Cut to the buffer (a longer text never fits the line anyway).
  std::snprintf(messageText_, sizeof messageText_, "%.*s", int(sizeof messageText_ - 1),
                line.c_str());
  for (char* p = messageText_; *p; p++)
    if (*p == '\n') *p = ' ';
  host_.video->ShowMessage(messageText_);
}

void EmulationThread::ShowFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(messageText_, sizeof messageText_, format, args);
  va_end(args);
  host_.video->ShowMessage(messageText_);
}

void EmulationThread::HandBuffers() {
  if (machine_ && machine_->ppu)
    machine_->ppu->SetScreenBuffers(host_.video->ScreenBuffer(), host_.video->LineAttributes());
}

void EmulationThread::StopAutomaticMovie() {
  if (AutomaticMovieRuns(machine_)) machine_->StopMovie();
}

void EmulationThread::StartDirectLinkGame() {
  NES* nes = machine_;
  autoMovieDeclined_ = false;
  local_.userPause = false;
  if (nes) {
    nes->StopMovie();
    nes->SetNetplayMode(1, 2);
    netStateFile_ = host_.link->NetStateFile(*nes);
    nes->ExecuteCommand(kCmdHardReset);
    Show("Netplay start!");
  }
  local_.throttle = false;
  local_.directLinkGame = true;
  local_.linkClosedText = false;
  directLinkQueue_.clear();
  directLinkFrames_.store(0);
  host_.link->DirectLinkSynchronize();
}

// The direct link ended under its game (a failed exchange or receive, a peer
// silent too long, the link closed by the main window, a state save this
// side could not write or a state it could not load): as an own netplay
// game does, the machine runs on offline and the player is told. A failure
// that ended it is said first; the end follows once the failure has had its
// time on the picture.
void EmulationThread::EndDirectLinkGame(const char* failure) {
  local_.directLinkGame = false;
  local_.stallCount = 0;
  StopAutomaticMovie();
  host_.link->CloseDirectLink();
  if (machine_) {
    machine_->SetNetplayMode(0, 2);
    machine_->pad->SetSyncWord(0);
  }
  const uint32_t now = host_.clock->Now();
  local_.pacing.Restart(now);
  local_.linkClosedText = failure != nullptr;
  if (failure) {
    ShowFailure(failure);
    local_.linkClosedTextAt = now + kMessageShowMs;
  } else {
    Show(GetMessageText(kMsgLinkClosed));
  }
}

bool EmulationThread::DirectLinkStep(NES& nes) {
  uint8_t local[8] = {};
  if (!directLinkQueue_.empty()) {
    const DirectLinkCommand& front = directLinkQueue_.front();
    switch (front.command) {
      case kEmuHardReset: local[0] = 0x80; break;
      case kEmuSoftReset: local[0] = 0x81; break;
      case kEmuStateLoad: local[0] = 0xF0; break;
      case kEmuStateSave: local[0] = 0xF1; break;
      case kEmuDisk:
        local[0] = 0x88;
        local[1] = uint8_t(front.argument);
        break;
      default: break;
    }
  }
  const uint32_t pads = nes.pad->GetSyncWord();
  for (int i = 0; i < 4; i++) local[4 + i] = uint8_t(pads >> (8 * i));
  uint8_t peer[8] = {};
  if (host_.link->DirectLinkExchange(local, peer, &nes) < 0) {
    EndDirectLinkGame();
    return true;
  }
  if (!directLinkQueue_.empty()) directLinkQueue_.pop_front();
  directLinkFrames_.fetch_add(1);
  const DirectLinkBlock command = ChooseDirectLinkCommand(local, peer);
  switch (command.command) {
    case kBlockHardReset:
      nes.ExecuteCommand(kCmdHardReset);
      Show("Hardware reset.");
      break;
    case kBlockSoftReset:
      nes.ExecuteCommand(kCmdSoftReset);
      Show("Software reset.");
      break;
    case kBlockDisk:
      ApplyDiskCommand(command.argument);
      break;
    case kBlockStateLoad: {
      StopAutomaticMovie();
      if (netStateFile_.empty()) break;
      // Both sides load. One that cannot load its state (none saved, a
      // damaged or refused file) would run on from another machine than its
      // peer: it ends the link, as a failed save does, and plays on offline
      // from where it was. A missing file gives no text of its own: the
      // read failure names it.
      std::string failure;
      try {
        if (nes.LoadStateFile(netStateFile_.c_str())) {
          Show("Net State Load.");
          break;
        }
        failure = nes.stateLoadError[0]
                      ? nes.stateLoadError
                      : FormatMessageNamingFile(kMsgReadFailed, netStateFile_.c_str());
      } catch (const char* text) {
        failure = text ? text : GetMessageText(kMsgUnexpectedError);
      }
      EndDirectLinkGame(failure.c_str());
      return true;
    }
    case kBlockStateSave:
      // Both sides save. Whichever side asked, one that cannot write its
      // state would load another state than its peer at the next Net State
      // Load: it ends the link (its peer then sees the link closed) and
      // plays on offline.
      try {
        if (!netStateFile_.empty() && nes.SaveStateFile(netStateFile_.c_str())) Show("Net State Save.");
      } catch (const char* text) {
        EndDirectLinkGame(text);
        return true;
      }
      break;
    default:
      break;
  }
  nes.pad->SetSyncWord(MergeDirectLinkPads(host_.link->DirectLinkHost(), local, peer));
  if (!autoMovieDeclined_) nes.StartAutomaticMovie(1);
  TakeFrameChat(nes);
  MovieFrame(nes);
  return true;
}

void EmulationThread::ApplyDiskCommand(int value) {
  NES* nes = machine_;
  if (!nes) return;
  const int n = value & 0xFF;
  const int sides = nes->GetDiskSideCount();
  if (n == 0) {
    if (sides >= 1) {
      nes->ExecuteCommand(kCmdEjectDisk);
      Show("Disk Eject.");
    }
  } else if (n <= 8 && sides > n - 1) {
    nes->ExecuteCommand(kCmdEjectDisk + n);
    Show(kDiskSideText[n - 1]);
  }
}

void EmulationThread::Execute(const MailboxCommand& c) {
  NES* nes = machine_;
  LinkPort& link = *host_.link;
  const bool busy = link.IsLinkBusy();
  // On the direct link (busy, no netplay game) commands that change the
  // machine travel to both sides and run there in step.
  const bool directLink = busy && link.NetplayState() == 0;

  switch (c.code) {
    case kEmuStart:
      autoMovieDeclined_ = false;
      Show("Emulation start.");
      host_.sound->StartStream();
      local_.pacing.Restart(host_.clock->Now());
      HandBuffers();
      mailbox_.Acknowledge();
      return;
    case kEmuPause:
      host_.sound->PauseStream();
      local_.threadPaused = true;
      break;
    case kEmuResume:
      if (!local_.userPause) host_.sound->ResumeStream();
      local_.pacing.Restart(host_.clock->Now());
      local_.threadPaused = false;
      mailbox_.Acknowledge();
      return;
    case kEmuShowMessage:
      Show(c.Text());
      break;
    case kEmuDialogMode:
      host_.video->SetDialogMode(c.Value());
      break;
    case kEmuUserPause:
      if (busy) break;
      local_.userPause = !local_.userPause;
      if (local_.userPause)
        host_.sound->PauseStream();
      else if (!local_.threadPaused)
        host_.sound->ResumeStream();
      Show("Pause.");
      break;
    case kEmuOneFrame:
      if (busy) break;
      local_.userPause = true;
      host_.sound->PauseStream();
      local_.oneFrame = true;
      Show("One Frame.");
      break;
    case kEmuThrottle:
      if (busy) break;
      local_.throttle = !local_.throttle;
      Show(local_.throttle ? "Throttle ON." : "Throttle OFF.");
      break;
    case kEmuFrameSkipAuto:
      if (busy) break;
      Show("FrameSkip Auto.");
      local_.frameSkip = 0;
      break;
    case kEmuFrameSkipUp:
      if (busy) break;
      if (local_.frameSkip < kMaxFrameSkip) local_.frameSkip++;
      ShowFormat("FrameSkip %d", local_.frameSkip);
      break;
    case kEmuFrameSkipDown:
      if (busy) break;
      if (local_.frameSkip != 0) local_.frameSkip--;
      if (local_.frameSkip > 0)
        ShowFormat("FrameSkip %d", local_.frameSkip);
      else
        Show("FrameSkip Auto.");
      break;
    case kEmuHardReset:
    case kEmuSoftReset:
      if (!nes) break;
      if (directLink) {
        directLinkQueue_.push_back({c.code, 0});
      } else if (!busy && !nes->moviePlay) {
        const bool hard = c.code == kEmuHardReset;
        nes->ExecuteCommand(hard ? kCmdHardReset : kCmdSoftReset);
        Show(hard ? "Hardware reset." : "Software reset.");
      }
      break;
    case kEmuDirectLinkStart:
      StartDirectLinkGame();
      break;
    case kEmuNetplayStarted:
      NetplayStarted();
      break;
    case kEmuNetplayEnd:
      if (link.NetplayState() != 0 && nes) EndNetplayGame();
      break;
    case kEmuStopAutoMovie:
      StopAutomaticMovie();
      break;
    case kEmuStateLoad:
      if (!nes) break;
      if (!busy) {
        StopAutomaticMovie();
        if (nes->LoadStateFile(c.Text())) {
          if (c.integer < 0)
            Show("State Load.");
          else
            ShowFormat("State Load #%d", c.integer);
        } else if (nes->stateLoadError[0]) {
          // A file that is there but refused says why; a slot never saved
          // loads nothing and says nothing.
          ShowFailure(nes->stateLoadError);
        }
      } else if (directLink) {
        directLinkQueue_.push_back({kEmuStateLoad, 0});
      } else if (link.NetplayState() != 0) {
        LoadNetplayState(c.Text());
      }
      break;
    case kEmuStateSave:
      if (!nes) break;
      if (directLink) {
        directLinkQueue_.push_back({kEmuStateSave, 0});
      } else {
        // A state that cannot be written is said; the game goes on.
        const char* failure = nullptr;
        int saved = 0;
        try {
          saved = nes->SaveStateFile(c.Text());
        } catch (const char* text) {
          failure = text ? text : GetMessageText(kMsgUnexpectedError);
        }
        if (failure)
          ShowFailure(failure);
        else if (saved && c.integer < 0)
          Show("State Save.");
        else if (saved)
          ShowFormat("State Save #%d", c.integer);
      }
      break;
    case kEmuDisk:
      if (!nes) break;
      if (!busy)
        ApplyDiskCommand(c.Value());
      else if (directLink)
        directLinkQueue_.push_back({kEmuDisk, c.Value()});
      break;
    case kEmuExpansion:
      if (!nes || busy) break;
      StopAutomaticMovie();
      nes->ExecuteCommandArg(kCmdSetExpansion, c.Value());
      break;
    case kEmuSoundChannel: {
      if (!nes) break;
      const int channel = c.Value();
      const int enabled = nes->ExecuteCommandArg(kCmdToggleChannel, channel);
      // Channels past the named ones have no text to show.
      if (channel >= 0 && channel < kSoundChannelNames)
        ShowFormat(enabled ? "%s Enable." : "%s Mute.", kSoundChannelName[channel]);
      break;
    }
    case kEmuScreenshot:
      if (!nes) break;
      // Like a state, a picture that cannot be written costs no game.
      try {
        if (nes->SaveScreenshot()) Show("Snap shot.");
      } catch (const char* text) {
        ShowFailure(text);
      }
      break;
    case kEmuMoviePlay:
      if (!nes || busy) break;
      if (nes->StartMoviePlay(c.Text(), 0))
        Show("Movie replay.");
      else if (!nes->movieRefusal.empty())
        ShowFailure(nes->movieRefusal.c_str());
      break;
    case kEmuMovieRecord:
      if (!nes || busy) break;
      // A movie that cannot be written is said with its name; the old movie
      // stays whole and the game goes on.
      try {
        if (nes->StartMovieRecord(c.Text(), 0)) Show("Movie record.");
      } catch (const char* text) {
        ShowFailure(text);
      }
      break;
    case kEmuMovieAppend:
      if (!nes || busy) break;
      try {
        if (nes->AppendMovieRecord(c.Text()))
          Show("Movie append record.");
        else if (!nes->movieRefusal.empty())
          ShowFailure(nes->movieRefusal.c_str());
      } catch (const char* text) {
        ShowFailure(text);
      }
      break;
    case kEmuMovieStop:
      if (nes && (!busy || AutomaticMovieRuns(nes))) {
        autoMovieDeclined_ = AutomaticMovieRuns(nes);
        // A recording that cannot be finished is said; the old movie stays.
        try {
          nes->StopMovie();
        } catch (const char* text) {
          ShowFailure(text);
        }
      }
      break;
    case kEmuWaveStart:
      if (nes && host_.recorder) {
        int rate = 0, bits = 0;
        host_.sound->GetStreamFormat(&rate, &bits);
        // A file that cannot be created starts nothing, and says so.
        if (host_.recorder->Open(c.Text(), rate, bits, 0)) {
          StartFrameSound(rate, bits);
          Show("Wave recording start.");
        } else {
          ShowFailure(FormatMessageWithText(kMsgCannotOpenFile, c.Text()));
        }
      }
      break;
    case kEmuWaveStop:
      if (!nes) break;
      frameSound_.Stop();
      if (host_.recorder && !host_.recorder->Close()) {
        host_.recorder->TakeFailure();
        ShowFailure(WaveFailureText(*host_.recorder));
        break;
      }
      Show("Wave recording stop.");
      break;
    case kEmuTapePlay:
      if (nes && !busy && nes->StartTapePlay(c.Text())) Show("Tape play.");
      break;
    case kEmuTapeRecord:
      if (nes && !busy && nes->StartTapeRecord(c.Text())) Show("Tape record.");
      break;
    case kEmuTapeStop:
      if (!nes || busy) break;
      try {
        nes->StopTape();
      } catch (const char* text) {
        ShowFailure(text);
      }
      break;
    case kEmuBarcode: {
      if (!nes || busy || !c.Text()) break;
      StopAutomaticMovie();
      // The count never reaches past the text the window sent.
      const int length = static_cast<int>(strnlen(c.Text(), kBarcodeMaxDigits));
      nes->SetBarcode(c.Text(), c.integer < length ? c.integer : length);
      break;
    }
    case kEmuTurboFileBank:
      if (!nes || busy) break;
      StopAutomaticMovie();
      nes->turboFileBank = c.Value();
      break;
    default:
      // Unknown codes are acknowledged and ignored.
      break;
  }
  mailbox_.Acknowledge();
}

// ---------------------------------------------------------------------------
// The pass of frames.

bool EmulationThread::KeyboardControllerRuns() const {
  const int type = machine_ && machine_->pad ? machine_->pad->expansionType : kExpNone;
  return type == kExpKeyboard || type == kExpSuporKeyboard;
}

bool EmulationThread::ThrottleKeyDown() const {
  const InputState& input = GetInputTable();
  const uint16_t* table = config.shortcut.Tbl;
  return input.IsDown(table[kThrottleHoldSlot] & kShortcutCodeMask) ||
         input.IsDown(table[kThrottleHoldSlot + kShortcutAlternateOffset] & kShortcutCodeMask);
}

int EmulationThread::StreamSoundFrame(bool skip) {
  if (!machine_ || !machine_->apu || skip) return 0;
  // While recording, the stream plays the frames' sound already rendered.
  if (frameSound_.Active()) return host_.sound->FillStreamBlock(&PlayFrameSound, &frameSound_, nullptr);
  return host_.sound->FillStreamBlock(&RenderFromApu, machine_->apu, nullptr);
}

void EmulationThread::StartFrameSound(int rate, int bits) {
  const int fps = machine_ && machine_->timing ? machine_->timing->framesPerSecond : 60;
  frameSizer_ = AudioFrameSizer(rate, bits, fps);
  frameSound_.Start(bits, FrameSoundCapacity(rate, bits));
}

void EmulationThread::RecordFrameSound() {
  if (!frameSound_.Active() || !machine_ || !machine_->apu) return;
  if (!host_.recorder || !host_.recorder->IsRecording()) {
    // The recording ended by itself (a failed write).
    frameSound_.Stop();
    ShowRecorderFailure();
    return;
  }
  const int bytes = frameSizer_.Next();
  frameSamples_.resize(static_cast<size_t>(bytes));
  if (bytes > 0) machine_->apu->RenderSamples(frameSamples_.data(), bytes);
  host_.recorder->Write(frameSamples_.data(), static_cast<uint32_t>(bytes));
  frameSound_.Push(frameSamples_.data(), static_cast<uint32_t>(bytes));
  ShowRecorderFailure();
}

// A failed write has already ended the recording; the player is told once.
void EmulationThread::ShowRecorderFailure() {
  if (host_.recorder && host_.recorder->TakeFailure())
    ShowFailure(WaveFailureText(*host_.recorder));
}

void EmulationThread::TakeFrameChat(NES& nes) {
  frameChat_.clear();
  host_.link->TakeFrameChat(frameChat_);
  for (const std::string& line : frameChat_) {
    nes.MovieChatHook(line.c_str());
    // A line being typed stays on screen over received chat.
    if (config.movie.LiveChat && ChatTypingFlag.load() == 0) host_.video->SetChatText(line.c_str());
    // The chat window shows what the movie keeps.
    if (nes.movieRecord && config.movie.RecordChat) host_.link->PushDisplayLine(line.c_str());
  }
  frameChat_.clear();
}

void EmulationThread::MovieFrame(NES& nes) {
  if (!nes.movieRecord) {
    nes.MovieFrame();
    return;
  }
  // A recorded frame only writes: what it throws is its file's failure.
  try {
    nes.MovieFrame();
  } catch (const char* text) {
    ShowFailure(text);
  }
}

void EmulationThread::PollFrameInput() {
  NES& nes = *machine_;
  host_.input->Poll();
  if (host_.video->ZapperMode()) {
    int x = -1, y = -1;
    host_.video->AimZapperFromMouse(&x, &y);
    nes.zapperX = x;
    nes.zapperY = y;
  }
  nes.pad->PollHost();
}

// The own pad's byte of a netplay frame; nothing while the player types chat.
uint8_t EmulationThread::LocalInputByte() {
  if (ChatTypingFlag.load() != 0) return 0;
  return uint8_t(machine_->pad->GetSyncWord() & 0xFF);
}

bool EmulationThread::StepFrameInput() {
  NES& nes = *machine_;
  LinkPort& link = *host_.link;
  PollFrameInput();

  if (link.NetplayState() != 0) {
    NetplayFrame frame;
    const bool exchanged = link.ExchangeFrame(LocalInputByte(), frame, pendingStateImage_, &nes);
    pendingStateImage_.clear();
    // The machine runs on offline after either failure.
    if (!exchanged)
      AbortNetplayGame(kDisconnectedText);
    else if (!ApplyNetplayFrame(frame))
      AbortNetplayGame(kStateRejectedText);
    return true;
  }

  // The direct link runs both sides in lockstep.
  if (link.IsLinkBusy()) return DirectLinkStep(nes);
  if (!autoMovieDeclined_ && !link.HandshakeCompleted()) nes.StartAutomaticMovie(0);
  TakeFrameChat(nes);
  if (ChatTypingFlag.load() != 0) nes.pad->SetSyncWord(0);
  MovieFrame(nes);
  return true;
}

bool EmulationThread::ApplyNetplayFrame(const NetplayFrame& frame) {
  NES& nes = *machine_;
  const int state = host_.link->NetplayState();
  if (!frame.stateImage.empty()) {
    StopAutomaticMovie();
    if (!RestoreTransferredState(nes, frame.stateImage)) return false;
    Show("Synchronized state loaded.");
  }
  nes.pad->SetSyncWord(frame.padSyncWord);
  if (!autoMovieDeclined_) nes.StartAutomaticMovie(state == 2 ? 2 : 1);
  for (const std::string& line : frame.chatLines) {
    nes.MovieChatHook(line.c_str());
    if (config.movie.LiveChat != 0 && ChatTypingFlag.load() == 0)
      host_.video->SetChatText(line.c_str());
    if (state != 2) host_.link->PushDisplayLine(line.c_str());
  }
  MovieFrame(nes);
  return true;
}

void EmulationThread::PointPpuAtConfirmedPicture() {
  machine_->ppu->SetScreenBuffers(confirmed_.screen.data(), confirmed_.attributes.data());
}

// The last confirmed picture onto the renderer's buffers.
void EmulationThread::CopyConfirmedPictureOut() {
  uint8_t* screen = host_.video->ScreenBuffer();
  uint8_t* attributes = host_.video->LineAttributes();
  if (screen) std::memcpy(screen, confirmed_.screen.data(), kScreenBytes);
  if (attributes) std::memcpy(attributes, confirmed_.attributes.data(), kLineAttributeBytes);
}

// A Back Buffer player's frame: its input is queued at once, confirmed
// frames run into the confirmed picture as the host's FRAMEs arrive, and
// the drawn picture is predicted from the last confirmed one with the
// queued own inputs. Never waits for the network.
void EmulationThread::RunBackBufferFrame(bool draw) {
  NES& nes = *machine_;
  LinkPort& link = *host_.link;
  ConfirmedPicture& picture = confirmed_;
  if (!picture.valid) {
    picture.screen.assign(kScreenBytes, 0);
    picture.attributes.assign(kLineAttributeBytes, 0);
    const uint8_t* screen = host_.video->ScreenBuffer();
    const uint8_t* attributes = host_.video->LineAttributes();
    if (screen) std::memcpy(picture.screen.data(), screen, kScreenBytes);
    if (attributes) std::memcpy(picture.attributes.data(), attributes, kLineAttributeBytes);
    picture.valid = true;
  }
  PollFrameInput();

  const int queued = link.UnconfirmedInputs();
  if (!link.QueueLocalInput(LocalInputByte())) {
    AbortNetplayGame(kDisconnectedText);
    return;
  }
  if (link.UnconfirmedInputs() != queued) picture.stale = true;
  PointPpuAtConfirmedPicture();

  while (link.UnconfirmedInputs() > 0) {
    NetplayFrame frame;
    const int r = link.PollFrame(frame, pendingStateImage_, &nes);
    if (r == 0) break;
    if (r < 0 || !ApplyNetplayFrame(frame)) {
      HandBuffers();
      CopyConfirmedPictureOut();
      AbortNetplayGame(r < 0 ? kDisconnectedText : kStateRejectedText);
      return;
    }
    pendingStateImage_.clear();
    lastConfirmedWord_ = frame.padSyncWord;
    picture.stale = true;
    nes.RunFrame(1);
    RecordFrameSound();
    StreamSoundFrame(false);
  }
  HandBuffers();

  if (draw && picture.stale) {
    CopyConfirmedPictureOut();
    int count = link.UnconfirmedInputs();
    if (count > kMaxUnconfirmed) count = kMaxUnconfirmed;
    predicted_.resize(size_t(count));
    for (int i = 0; i < count; i++) predicted_[size_t(i)] = link.PredictInput(lastConfirmedWord_, i);
    if (count > 0) nes.RunAheadFrames(predicted_.data(), count, runAheadStore_);
    picture.stale = false;
  }
}

bool EmulationThread::RunOneFrame(bool draw) {
  LinkPort& link = *host_.link;
  const bool backBufferGame = link.NetplayState() == 1 && link.BackBuffer();
  if (backBufferGame && link.OwnIndex() != kSpectator) {
    RunBackBufferFrame(draw);
    return true;
  }
  // A spectator of a Back Buffer game draws every frame.
  if (!StepFrameInput()) return false;
  machine_->RunFrame(draw || backBufferGame ? 1 : 0);
  RecordFrameSound();
  return true;
}

// ---------------------------------------------------------------------------
// A netplay game's start and end.

void EmulationThread::ClearBackBuffer() {
  lastConfirmedWord_ = 0;
  confirmed_.valid = false;
  confirmed_.stale = false;
  std::vector<uint8_t>().swap(runAheadStore_);
}

void EmulationThread::NetplayStarted() {
  LinkPort& link = *host_.link;
  link.GameStarted();
  local_.throttle = false;
  local_.userPause = false;
  autoMovieDeclined_ = false;
  ClearBackBuffer();
  directLinkQueue_.clear();
  host_.sound->ResumeStream();
  const int state = link.NetplayState();
  if (state == 2) {
    Show("Kaillera started.");
    return;
  }
  const int own = link.OwnIndex();
  ShowFormat("%s. Delay: %d fr.%s", link.Players() == 2 ? "P2P" : "Built-in server",
             own == kSpectator ? 0 : link.OwnDelay(),
             state == 1 && link.BackBuffer() ? " Back Buffer on." : "");
}

// Command 18 in a netplay game: the host, when the game allows it, sends the
// state file to every peer with the next frame; it must be a state the
// peers can load.
void EmulationThread::LoadNetplayState(const char* path) {
  LinkPort& link = *host_.link;
  if (link.OwnIndex() == 0 && link.StateTransferAllowed() && path &&
      ReadFileCapped(path, pendingStateImage_, kNetStateFileMax) &&
      ValidateStateImage(*machine_, pendingStateImage_)) {
    Show("Sending state.");
    return;
  }
  pendingStateImage_.clear();
  Show("State load unavailable.");
}

void EmulationThread::EndNetplayGame() {
  NES& nes = *machine_;
  StopAutomaticMovie();
  pendingStateImage_.clear();
  nes.SetNetplayMode(0, 2);
  host_.link->EndGame();
  host_.window->PostChatLinesReady(window_, 1);
  autoMovieDeclined_ = false;
  ClearBackBuffer();
}

void EmulationThread::AbortNetplayGame(const char* text) {
  EndNetplayGame();
  Show(text);
  machine_->pad->SetSyncWord(0);
}

void EmulationThread::RunPass() {
  NES* nes = machine_;
  Locals& l = local_;
  l.skipRun = false;
  l.catchUp = false;
  // The main window closed the link (the peer ended it, or End netplay).
  if (l.directLinkGame && !host_.link->IsLinkBusy()) EndDirectLinkGame();
  if (l.linkClosedText && int32_t(host_.clock->Now() - l.linkClosedTextAt) >= 0) {
    l.linkClosedText = false;
    Show(GetMessageText(kMsgLinkClosed));
  }

  PacingInputs in;
  in.settings = PacingSettingsFrom(config);
  in.linkBusy = host_.link->IsLinkBusy();
  in.throttle = !in.linkBusy && (l.throttle || ThrottleKeyDown());
  in.frameSkip = l.frameSkip;
  in.diskAccess = nes && nes->diskAccess != 0;
  const NesTiming& timing = (nes && nes->timing) ? *nes->timing : kNtscTiming;
  in.framesPerSecond = timing.framesPerSecond;
  in.framePeriodMs = timing.framePeriodMs;

  // 1. Frame count and period.
  PassPlan plan = PlanPass(l.pacing, in, host_.clock->Now());
  if (in.linkBusy && host_.link->NetplayState() != 0) l.stallCount = 0;
  if (in.linkBusy && host_.link->NetplayState() == 0) {
    if (!host_.link->DirectLinkReceive()) {
      EndDirectLinkGame();
      return;
    }
    const DirectLinkPass pass =
        PlanDirectLinkPass(host_.link->DirectLinkSyncState(), &plan, &l.stallCount);
    l.catchUp = pass.catchUp;
    l.skipRun = pass.skipRun;
    if (pass.close) {
      EndDirectLinkGame();
      return;
    }
  }
  const double period = plan.period;

  // 2. Frames: all but the last undrawn, each with its sound step.
  if ((!l.userPause || l.oneFrame) && nes) {
    HandBuffers();
    if (!l.oneFrame) {
      for (int i = 1; i < plan.frames; i++) {
        if (!l.skipRun && !RunOneFrame(false)) {
          l.threadPaused = true;
          return;
        }
        if (!l.catchUp) l.pacing.accumulator += period;
        l.catchUp = false;
        StreamSoundFrame(l.userPause);
      }
    }
    if (!l.skipRun && !RunOneFrame(true)) {
      l.threadPaused = true;
      return;
    }
    l.pacing.accumulator += period;
  } else {
    host_.input->Poll();
    l.pacing.accumulator += FramesToRun(plan) * period;
  }

  // 3-6. Shortcut keys, disk lamp, picture, sound.
  host_.shortcuts->PollShortcutKeys(KeyboardControllerRuns());
  host_.video->SetDiskLamp(config.graphics.DiskAccessLamp != 0 && nes && nes->mapper &&
                           nes->mapper->QueryExternal(1) != 0);
  host_.video->Render();
  StreamSoundFrame(l.userPause);

  // 7-8. Sleep to the deadline, then show the picture.
  host_.clock->Sleep(SleepAfterPass(l.pacing, plan, host_.clock->Now()));
  host_.video->Present();

  // 9. Frame rate.
  const bool display = config.graphics.FPSDisp != 0;
  l.meter.Tick(host_.clock->Now(), display);
  host_.video->SetInfoText(display ? l.meter.Format(infoText_, sizeof infoText_) : nullptr);
}
