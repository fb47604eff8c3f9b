// The frame rate the emulation thread keeps over ten seconds with the normal
// pacing (automatic frame skip, sleeping to each frame's deadline) on the
// system clock. Reported, not asserted: shared machines are noisy.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "base/config.h"
#include "core/nes.h"
#include "core/ppu.h"
#include "shell/emulation_thread.h"
#include "tests/core/test_images.h"

namespace {

class CountingVideo : public FrameSink {
 public:
  uint8_t* ScreenBuffer() override { return screen; }
  uint8_t* LineAttributes() override { return attributes; }
  void Render() override {}
  void Present() override { presents++; }
  void SetInfoText(const char*) override {}
  void SetDiskLamp(bool) override {}
  void ShowMessage(const char*) override {}
  int SetDialogMode(int) override { return 1; }
  bool ZapperMode() override { return false; }
  void AimZapperFromMouse(int* x, int* y) override { *x = *y = -1; }
  uint8_t screen[kScreenBytes] = {};
  uint8_t attributes[kScreenLines] = {};
  std::atomic<long> presents{0};
};

// A real game when the shared ROMs are there, else a loop that draws nothing.
std::string RomPath() {
#ifdef QX_SHARED_DIR
  const std::string game = std::string(QX_SHARED_DIR) + "/testroms/workloads/thwaite/thwaite.nes";
  if (FILE* fp = std::fopen(game.c_str(), "rb")) {
    std::fclose(fp);
    return game;
  }
#endif
  std::vector<uint8_t> img = MakeInes(1, 1);
  img[16] = 0x4C;  // JMP $8000
  img[17] = 0x00;
  img[18] = 0x80;
  img[16 + 16384 - 4] = 0x00;
  img[16 + 16384 - 3] = 0x80;
  return WriteTempFile("qx_thread_bench.nes", img);
}

void BM_ThrottledFrameRate(benchmark::State& state) {
  const std::string rom = RomPath();
  config.emulation.AutoFrameSkip = 1;
  CountingVideo video;
  EmulationHost host;
  host.video = &video;
  double frames = 0, passes = 0, seconds = 0;
  for (auto _ : state) {
    NES nes(rom.c_str(), true);
    EmulationThread thread(host);
    video.presents = 0;
    const uint32_t start = SystemMilliseconds();
    thread.Start(nullptr, &nes);
    SleepMilliseconds(10000);
    thread.Stop();
    seconds = (SystemMilliseconds() - start) / 1000.0;
    frames = double(nes.masterCycles) / nes.timing->masterPerFrame;
    passes = double(video.presents);
  }
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["passes_per_s"] = passes / seconds;
  state.SetLabel(rom.find("thwaite") != std::string::npos ? "thwaite" : "loop image");
}
BENCHMARK(BM_ThrottledFrameRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
