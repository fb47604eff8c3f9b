// The emulation thread on the real renderer, sound and input objects: a test
// ROM runs in a window, pauses, resumes and stops.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>

#include "core/nes.h"
#include "core/ppu.h"
#include "media/ddraw_win.h"
#include "media/dinput_win.h"
#include "media/dsound_win.h"
#include "media/wave_writer.h"
#include "shell/emulation_host_win.h"
#include "shell/emulation_thread.h"

namespace {

// Gathers the text of setup failures over the whole run, one per line. Nothing clears it, so a
// failed assertion on the video setup prints every error reported up to then.
std::string g_setupErrors;
void CollectError(HWND, const char* text) {
  g_setupErrors += text;
  g_setupErrors += "\n";
}

int g_fatalErrors = 0;

// Runs on the thread that created the window, when that thread dispatches messages. For WM_APP,
// lParam is read as a C string, so the text must still exist when the message is handled, which
// may be later than when it was posted.
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {  // the thread's fatal error
    g_fatalErrors++;
    std::fprintf(stderr, "fatal error: %s\n", reinterpret_cast<const char*>(lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TestWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "QxEmulationThreadTest";
  RegisterClassA(&wc);
  // 512 by 480 is the client area wanted. AdjustWindowRect widens the rectangle by the borders and
  // caption, which leaves left and top negative, hence the subtractions for the outer size.
  RECT r = {0, 0, 512, 480};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExA(0, wc.lpszClassName, "emulation thread", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         10, 10, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

void PumpMessages() {
  MSG msg;
  // PeekMessageA returns at once when the queue is empty, so this drains what is waiting and never
  // blocks for more.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Pumps the window's messages until the condition holds (bounded).
template <class Pred>
bool PumpUntil(Pred pred) {
  // At 1 ms or more per round, the limit is at least about 30 seconds.
  for (int i = 0; i < 30000 && !pred(); i++) {
    PumpMessages();
    Sleep(1);
  }
  // The condition is tested again here, so one that came true during the last sleep still counts.
  // It must therefore stay true once reached, as a growing counter does.
  return pred();
}

// Counts the passes the thread presents, forwarding everything.
class CountingVideo : public FrameSink {
 public:
  // The wrapped sink is borrowed and must outlive this object.
  explicit CountingVideo(FrameSink* inner) : inner_(inner) {}
  uint8_t* ScreenBuffer() override { return inner_->ScreenBuffer(); }
  uint8_t* LineAttributes() override { return inner_->LineAttributes(); }
  void Render() override { inner_->Render(); }
  void Present() override {
    inner_->Present();
    // Counted after the inner call returns, so a counted pass has really been presented.
    presents++;
  }
  void SetInfoText(const char* text) override { inner_->SetInfoText(text); }
  void SetDiskLamp(bool on) override { inner_->SetDiskLamp(on); }
  void ShowMessage(const char* text) override { inner_->ShowMessage(text); }
  int SetDialogMode(int on) override { return inner_->SetDialogMode(on); }
  bool ZapperMode() override { return inner_->ZapperMode(); }
  void AimZapperFromMouse(int* x, int* y) override { inner_->AimZapperFromMouse(x, y); }
  // Atomic because the emulation thread increments it while the test thread polls it.
  std::atomic<int> presents{0};

 private:
  FrameSink* inner_;
};

TEST(EmulationThreadWinTest, TestRomRunsPausesResumesAndStops) {
  const std::string rom = std::string(QX_SHARED_DIR) + "/testroms/workloads/thwaite/thwaite.nes";
  if (GetFileAttributesA(rom.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "test ROM not found: " << rom;

  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  PumpMessages();

  CDirectDraw video;
  video.errorReporter = CollectError;
  ASSERT_TRUE(video.InitDirectDraw(window)) << g_setupErrors;
  ASSERT_TRUE(video.CreateSurfaces(0)) << g_setupErrors;
  ASSERT_TRUE(video.BuildColorTables()) << g_setupErrors;

  // Without a sound device the program goes on silent, and so does the test.
  CDirectSound::SetErrorReporter(CollectError);
  CDirectSound sound;
  bool haveSound = sound.Init(window) != 0;
  if (haveSound) {
    sound.SetStreamFormat(22050, 16);
    sound.bufferFactor = 2;
    // Losing the stream buffer counts as having no sound, which turns off the sound checks below.
    haveSound = sound.CreateStreamBuffer() != 0;
  }
  CDirectInput::SetErrorReporter(CollectError);
  CDirectInput input;
  input.Init(window, GetModuleHandleA(nullptr));
  WaveWriter recorder;

  WindowsEmulationHost binding(video, input, sound, recorder);
  EmulationHost host = binding.Host();
  CountingVideo counter(host.video);
  // Swapped in before the thread is constructed from host, so its presents go through the counter.
  host.video = &counter;
  EmulationThread thread(host);

  NES nes(rom.c_str(), true);
  ASSERT_EQ(thread.Start(window, &nes), 1);
  EXPECT_EQ(thread.State(), kEmuStateRunning);
  ASSERT_TRUE(PumpUntil([&] { return counter.presents >= 60; }));
  if (haveSound) {
    EXPECT_TRUE(sound.IsStreamPlaying());
  } else {
    std::printf("no sound device: %s", g_setupErrors.c_str());
  }

  thread.Pause();
  // Checked with no wait in between: Pause must have taken effect by the time it returns.
  EXPECT_EQ(thread.State(), kEmuStatePaused);
  if (haveSound) {
    EXPECT_TRUE(sound.IsStreamPaused());
  }
  // Compares addresses, not pixels.
  EXPECT_EQ(nes.ppu->screenBuffer, video.screenBuffer) << "the PPU draws into the renderer";
  // The title screen is on the picture: more than one colour in it.
  std::set<uint8_t> colours;
  for (int y = 1; y < kScreenLines; y++)
    for (int x = 0; x < kScreenWidth; x++)
      colours.insert(video.screenBuffer[y * kScreenPitch + kScreenLeft + x]);
  EXPECT_GT(colours.size(), 1u);

  const int held = counter.presents;
  thread.SendCommand(kEmuShowMessage, "Paused for the test.", -1);
  // Waits at least about 200 ms, long enough for some 12 passes at 60 per second if the pause did
  // not hold.
  for (int i = 0; i < 100; i++) {
    PumpMessages();
    Sleep(2);
  }
  EXPECT_EQ(counter.presents, held) << "no pass runs while paused";

  thread.Resume();
  EXPECT_EQ(thread.State(), kEmuStateRunning);
  if (haveSound) {
    EXPECT_FALSE(sound.IsStreamPaused());
  }
  // Counted from the paused value, so presents made before the pause cannot satisfy it.
  ASSERT_TRUE(PumpUntil([&] { return counter.presents >= held + 30; }));

  thread.Stop();
  EXPECT_EQ(thread.State(), kEmuStateNone);
  if (haveSound) {
    EXPECT_FALSE(sound.IsStreamPlaying());
  }
  // A fatal error still waiting in the queue reaches TestWindowProc here, before the count is
  // read.
  PumpMessages();
  EXPECT_EQ(g_fatalErrors, 0);

  // The devices were set up with this window, so they are released after the thread stops and
  // before the window is destroyed.
  input.Release();
  sound.Release();
  video.ReleaseDirectDraw();
  DestroyWindow(window);
}

}  // namespace
