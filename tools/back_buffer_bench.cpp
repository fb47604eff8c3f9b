// The Back Buffer pass of the emulation thread on a game, for callgrind:
//   back_buffer_bench ROM FRAMES [LAG]
// runs FRAMES passes of a Back Buffer player whose host confirms one frame
// per pass and stays LAG frames behind (default 4), so each pass confirms
// and runs one frame into the confirmed picture and runs LAG frames ahead.
// The link stands in for the network; picture, sound and clock are
// stand-ins too. Instructions per pass = (Collected(600) - Collected(60)) /
// 540 over two runs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/nes.h"
#include "core/ppu.h"
#include "shell/emulation_thread.h"

namespace {

class Picture final : public FrameSink {
 public:
  uint8_t* ScreenBuffer() override { return screen.data(); }
  uint8_t* LineAttributes() override { return attributes.data(); }
  void Render() override {}
  void Present() override {}
  void SetInfoText(const char*) override {}
  void SetDiskLamp(bool) override {}
  void ShowMessage(const char*) override {}
  int SetDialogMode(int) override { return 1; }
  bool ZapperMode() override { return false; }
  void AimZapperFromMouse(int* x, int* y) override { *x = *y = -1; }
  std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenBytes, 0);
  std::vector<uint8_t> attributes = std::vector<uint8_t>(kScreenLines, 0);
};

class Clock final : public HostClock {
 public:
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint32_t now = 100000;
};

// A Back Buffer game whose host is always `lag` frames behind the player.
class LaggingHost final : public LinkPort {
 public:
  LaggingHost(int frames, int lag) : frames_(frames), lag_(lag) {}
  int NetplayState() override { return 1; }
  bool IsLinkBusy() override { return true; }
  bool BackBuffer() override { return true; }
  int OwnIndex() override { return 1; }
  bool QueueLocalInput(uint8_t input) override {
    if (queued_ >= frames_) {
      done.store(true);
      // Hold the thread until the bench stops it.
      while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return false;
    }
    ring_[queued_ % 32] = input;
    queued_++;
    return true;
  }
  int PollFrame(NetplayFrame& out, const std::vector<uint8_t>&, NES*) override {
    if (queued_ - confirmed_ <= lag_) return 0;
    out.padSyncWord = uint32_t(ring_[confirmed_ % 32]) << 8 | uint32_t(confirmed_ & 0xF0);
    confirmed_++;
    return 1;
  }
  uint32_t PredictInput(uint32_t word, int k) override {
    return (word & ~0xFF00u) | uint32_t(ring_[(confirmed_ + k) % 32]) << 8;
  }
  int UnconfirmedInputs() override { return queued_ - confirmed_; }
  void RaiseStopRequest() override { stop.store(true); }

  std::atomic<bool> done{false}, stop{false};

 private:
  int frames_, lag_;
  int queued_ = 0, confirmed_ = 0;
  uint8_t ring_[32] = {};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: back_buffer_bench ROM FRAMES [LAG]\n");
    return 2;
  }
  const int frames = std::atoi(argv[2]);
  const int lag = argc > 3 ? std::atoi(argv[3]) : 4;
  NES* nes = nullptr;
  try {
    nes = new NES(argv[1], true);
  } catch (...) {
    std::fprintf(stderr, "back_buffer_bench: cannot open %s\n", argv[1]);
    return 2;
  }
  nes->SetNetplayMode(1, 2);
  Picture picture;
  Clock clock;
  LaggingHost link(frames, lag);
  EmulationHost host;
  host.video = &picture;
  host.clock = &clock;
  host.link = &link;
  EmulationThread thread(host);
  thread.Start(nullptr, nes);
  while (!link.done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread.Stop();
  delete nes;
  std::printf("%d passes, lag %d\n", frames, lag);
  return 0;
}
