// Fakes of the parts the emulation thread drives: renderer, input, sound,
// clock, main window and shortcut keys. The fake clock advances by what the
// thread sleeps, so passes follow the pacing exactly but run as fast as the
// host.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread_sync.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "media/wave_writer.h"
#include "shell/emulation_host.h"

namespace qxtest {

// Everything the fakes see, in order, for the tests that care about order.
class EventLog {
 public:
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(e);
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }
  int IndexOf(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < events_.size(); i++)
      if (events_[i] == e) return int(i);
    return -1;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> events_;
};

class FakeVideo : public FrameSink {
 public:
  uint8_t* ScreenBuffer() override { return screen; }
  uint8_t* LineAttributes() override { return attributes; }
  void Render() override {
    // Runs on the emulation thread, where the machine may be read.
    if (machine) cycles = machine->masterCycles;
    renders++;
  }
  void Present() override { presents++; }
  void SetInfoText(const char* text) override {
    std::lock_guard<std::mutex> hold(lock);
    info = text ? text : "(none)";
  }
  void SetDiskLamp(bool on) override { lamp = on; }
  void ShowMessage(const char* text) override {
    std::lock_guard<std::mutex> hold(lock);
    messages.push_back(text ? text : "(null)");
    messageTimes.push_back(clock ? clock->Now() : 0);
  }
  void SetChatText(const char* text) override {
    std::lock_guard<std::mutex> hold(lock);
    chatTexts.push_back(text ? text : "(null)");
  }
  std::vector<std::string> ChatTexts() {
    std::lock_guard<std::mutex> hold(lock);
    return chatTexts;
  }
  int SetDialogMode(int on) override {
    if (throwText) throw throwText;
    if (throwOther) throw 42;
    dialogMode = on;
    return 1;
  }
  bool ZapperMode() override { return false; }
  void AimZapperFromMouse(int* x, int* y) override { *x = *y = -1; }

  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> hold(lock);
    return messages;
  }
  // When each message was shown, by `clock` (0 without one).
  std::vector<uint32_t> MessageTimes() {
    std::lock_guard<std::mutex> hold(lock);
    return messageTimes;
  }
  std::string LastMessage() {
    std::lock_guard<std::mutex> hold(lock);
    return messages.empty() ? "" : messages.back();
  }
  size_t MessageCount() {
    std::lock_guard<std::mutex> hold(lock);
    return messages.size();
  }
  bool HasMessage(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock);
    for (const std::string& m : messages)
      if (m == text) return true;
    return false;
  }
  std::string Info() {
    std::lock_guard<std::mutex> hold(lock);
    return info;
  }

  uint8_t screen[kScreenBytes] = {};
  uint8_t attributes[kScreenLines] = {};
  NES* machine = nullptr;
  HostClock* clock = nullptr;  // set before the thread starts
  std::atomic<uint64_t> cycles{0};
  std::atomic<int> renders{0}, presents{0}, dialogMode{-1};
  std::atomic<bool> lamp{false};
  const char* throwText = nullptr;
  bool throwOther = false;

 private:
  std::mutex lock;
  std::vector<std::string> messages;
  std::vector<uint32_t> messageTimes;
  std::vector<std::string> chatTexts;
  std::string info;
};

class FakeInput : public InputSource {
 public:
  void Poll() override { polls++; }
  bool PollWhilePaused() override {
    pausedPolls++;
    if (keyboardAway) return false;
    Poll();
    return true;
  }
  std::atomic<int> polls{0}, pausedPolls{0};
  // Another window of the program has the keyboard.
  std::atomic<bool> keyboardAway{false};
};

class FakeSound : public SoundSink {
 public:
  explicit FakeSound(EventLog* log) : log_(log) {}
  void StartStream() override {
    starts++;
    playing = true;
    paused = false;
  }
  void PauseStream() override {
    if (playing && !paused) pauses++;
    paused = true;
  }
  void ResumeStream() override {
    if (playing && paused) resumes++;
    paused = false;
  }
  void StopStream() override {
    stops++;
    playing = false;
    log_->Add("stream stopped");
  }
  void GetStreamFormat(int* rate, int* bits) override {
    *rate = 22050;
    *bits = 16;
  }
  int FillStreamBlock(SampleRenderer render, void* context, WaveWriter* recorder) override {
    if (!playing || paused) return 0;
    uint8_t block[1470];
    render(context, block, sizeof block);
    if (recorder) recorder->Write(block, sizeof block);
    blocks++;
    return 1;
  }

  std::atomic<int> starts{0}, pauses{0}, resumes{0}, stops{0}, blocks{0};
  std::atomic<bool> playing{false}, paused{false};

 private:
  EventLog* log_;
};

class FastClock : public HostClock {
 public:
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override {
    if (!held) now += ms;
    SleepMilliseconds(ms ? 1 : 0);
  }
  std::atomic<uint32_t> now{100000};
  // No time passes while held: a test does several things at one moment.
  std::atomic<bool> held{false};
};

class FakeWindow : public MainWindowPort {
 public:
  void PostFatalError(void* window, const char* text) override {
    std::lock_guard<std::mutex> hold(lock);
    errors.push_back(text);
    windows.push_back(window);
    count++;
  }
  void PostChatLinesReady(void*, int wParam) override {
    std::lock_guard<std::mutex> hold(lock);
    chatLinesReady.push_back(wParam);
  }
  std::vector<int> ChatLinesReady() {
    std::lock_guard<std::mutex> hold(lock);
    return chatLinesReady;
  }
  std::string Error(size_t i) {
    std::lock_guard<std::mutex> hold(lock);
    return i < errors.size() ? errors[i] : "";
  }
  void* WindowOf(size_t i) {
    std::lock_guard<std::mutex> hold(lock);
    return i < windows.size() ? windows[i] : nullptr;
  }
  std::atomic<int> count{0};

 private:
  std::vector<int> chatLinesReady;
  std::mutex lock;
  std::vector<std::string> errors;
  std::vector<void*> windows;
};

// Counts the shortcut polls, by keyboard mode.
class FakeShortcuts : public ShortcutPoller {
 public:
  void PollShortcutKeys(bool keyboardMode) override { (keyboardMode ? keyboard : plain)++; }
  std::atomic<int> plain{0}, keyboard{0};
};

// Waits (bounded, so a broken thread fails instead of hanging) until the
// condition holds.
template <class Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 20000; i++) {
    if (pred()) return true;
    SleepMilliseconds(1);
  }
  return pred();
}

}  // namespace qxtest
