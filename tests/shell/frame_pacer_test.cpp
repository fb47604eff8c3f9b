#include "shell/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>

#include "base/config.h"

namespace {

constexpr double kNtscPeriod = 1000.0 / 60;

PacingInputs Ntsc() {
  PacingInputs in;
  in.framesPerSecond = 60;
  in.framePeriodMs = 16.666666;
  return in;
}

// A fake clock driving passes the way the emulation thread does: plan, run
// the frames (each adds one period of emulated time and `workMs` of real
// time per pass), sleep exactly what the pacer asks.
struct PacedRun {
  PacingClock clock;
  uint32_t now = 5000;
  long frames = 0;
  long passes = 0;
  int maxFramesPerPass = 0;
  bool sleptEver = false;

  void Pass(const PacingInputs& in, uint32_t workMs) {
    const PassPlan plan = PlanPass(clock, in, now);
    const int n = FramesToRun(plan);
    clock.accumulator += n * plan.period;
    frames += n;
    passes++;
    if (n > maxFramesPerPass) maxFramesPerPass = n;
    now += workMs;
    const uint32_t sleep = SleepAfterPass(clock, plan, now);
    if (sleep) sleptEver = true;
    now += sleep;
  }
  void For(const PacingInputs& in, uint32_t ms, uint32_t workMs) {
    const uint32_t end = now + ms;
    while (int32_t(end - now) > 0) Pass(in, workMs);
  }
};

TEST(FramePacerTest, SteadyStateRunsOneFramePerPeriod) {
  PacedRun r;
  r.clock.Restart(r.now);
  r.For(Ntsc(), 10000, 1);
  // One frame per pass, locked to the emulated clock: 600 frames in 10 s.
  EXPECT_EQ(r.maxFramesPerPass, 1);
  EXPECT_NEAR(r.frames, 600, 2);
  EXPECT_EQ(r.frames, r.passes);
  EXPECT_TRUE(r.sleptEver);
}

TEST(FramePacerTest, LatePassesCatchUpWithUndrawnFrames) {
  struct Case {
    double late;  // periods behind at the start of the pass
    int frames;
    bool restarted;
    int sleepMin, sleepMax;
  } cases[] = {
      // On time: one frame, then sleep to one period past the accumulated
      // time (which now includes this frame).
      {0.0, 1, false, 32, 32},
      {0.9, 1, false, 17, 17},
      {2.5, 2, false, 7, 9},  // one undrawn frame, about half a period asleep
      {20.5, 20, false, 7, 9},
      {21.5, 1, true, 32, 32},  // more than 20 behind: start over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    PacingClock clock;
    clock.Restart(1000);
    const uint32_t now = 1000 + uint32_t(c.late * kNtscPeriod);
    const PassPlan plan = PlanPass(clock, Ntsc(), now);
    EXPECT_EQ(FramesToRun(plan), c.frames);
    EXPECT_TRUE(plan.sleep);
    EXPECT_DOUBLE_EQ(plan.period, kNtscPeriod);
    EXPECT_EQ(clock.base, c.restarted ? now : 1000u);
    clock.accumulator += FramesToRun(plan) * plan.period;
    const uint32_t sleep = SleepAfterPass(clock, plan, now);
    EXPECT_GE(int(sleep), c.sleepMin);
    EXPECT_LE(int(sleep), c.sleepMax);
  }
}

TEST(FramePacerTest, ThrottleRates) {
  struct Case {
    int throttleFps;
    double period;
  } cases[] = {
      {120, 1000.0 / 120}, {1000, 1000.0 / 600}, {600, 1000.0 / 600},
      {-5, 1000.0 / 60},   {0, 1000.0 / 60},     {30, 1000.0 / 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.throttleFps);
    PacingInputs in = Ntsc();
    in.settings.throttleFps = c.throttleFps;
    in.throttle = true;
    PacingClock clock;
    clock.Restart(0);
    EXPECT_DOUBLE_EQ(PlanPass(clock, in, 0).period, c.period);
  }
  // Throttled at 120 with light work, ten seconds run 1200 frames.
  PacingInputs in = Ntsc();
  in.throttle = true;
  PacedRun r;
  r.clock.Restart(r.now);
  r.For(in, 10000, 1);
  EXPECT_NEAR(r.frames, 1200, 3);
}

TEST(FramePacerTest, FixedFrameSkipSharesOnePeriod) {
  for (int k : {1, 3, 20}) {
    SCOPED_TRACE(k);
    PacingInputs in = Ntsc();
    in.frameSkip = k;
    PacedRun r;
    r.clock.Restart(r.now);
    r.For(in, 1000, 1);
    EXPECT_EQ(r.maxFramesPerPass, k + 1);
    EXPECT_NEAR(r.passes, 60, 1);
    EXPECT_NEAR(r.frames, 60 * (k + 1), k + 1);
  }
  PacingInputs in = Ntsc();
  in.frameSkip = 99;  // never more than 20
  PacingClock clock;
  EXPECT_EQ(PlanPass(clock, in, 0).frames, 21);
}

TEST(FramePacerTest, WithoutAutomaticSkipTheThreadNeverSleeps) {
  struct Case {
    bool throttle;
    int throttleFps;
    int skip;
    int frames;
  } cases[] = {
      {false, 120, 0, 1}, {false, 120, 3, 4}, {true, 120, 0, 2},
      {true, 240, 5, 4},  {true, 10, 0, 0},   {true, 600, 0, 10},
      {true, 1000, 0, 17},  // no 600 cap here: that one paces a sleeping thread
      {true, 100000, 0, 1667}, {true, INT32_MAX, 0, 35791394}, {true, -100, 0, -1},
  };
  for (const Case& c : cases) {
    PacingInputs in = Ntsc();
    in.settings.autoFrameSkip = false;
    in.settings.throttleFps = c.throttleFps;
    in.throttle = c.throttle;
    in.frameSkip = c.skip;
    PacingClock clock;
    clock.Restart(0);
    const PassPlan plan = PlanPass(clock, in, 0);
    EXPECT_FALSE(plan.sleep);
    EXPECT_EQ(plan.frames, c.frames) << c.throttle << " " << c.throttleFps << " " << c.skip;
    EXPECT_EQ(SleepAfterPass(clock, plan, 0), 0u);
  }
}

TEST(FramePacerTest, VerticalSyncWithSyncNoSleepTurnsSleepingOff) {
  struct Case {
    bool fullScreen, syncDraw, windowVSync, syncNoSleep, autoFrameSkip, sleep;
  } cases[] = {
      {false, false, false, true, true, true},  {false, false, true, true, true, false},
      {false, true, false, true, true, true},   {true, true, false, true, true, false},
      {true, false, true, true, true, true},    {true, true, false, false, true, true},
      {false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    PacingInputs in = Ntsc();
    in.settings.fullScreen = c.fullScreen;
    in.settings.syncDraw = c.syncDraw;
    in.settings.windowVSync = c.windowVSync;
    in.settings.syncNoSleep = c.syncNoSleep;
    in.settings.autoFrameSkip = c.autoFrameSkip;
    PacingClock clock;
    EXPECT_EQ(PlanPass(clock, in, 0).sleep, c.sleep)
        << c.fullScreen << c.syncDraw << c.windowVSync << c.syncNoSleep << c.autoFrameSkip;
  }
}

TEST(FramePacerTest, DiskAccessRunsTenFramesInElevenTenthsOfAPeriod) {
  PacingInputs in = Ntsc();
  in.diskAccess = true;
  in.frameSkip = 4;  // disk throttling wins over a fixed skip
  PacingClock clock;
  clock.Restart(0);
  clock.accumulator = 500;
  const PassPlan plan = PlanPass(clock, in, 777);
  EXPECT_EQ(plan.frames, 10);
  EXPECT_DOUBLE_EQ(plan.period, 16.666666 / 10);
  EXPECT_EQ(clock.base, 777u);
  EXPECT_EQ(clock.accumulator, 0.0);
  clock.accumulator += 10 * plan.period;
  EXPECT_EQ(SleepAfterPass(clock, plan, 777), 17u);  // 18.3 ms, one early
}

TEST(FramePacerTest, AutomaticSkipKeepsTheRateUnderLoad) {
  struct Case {
    uint32_t workMs;
    int maxPerPass;
  } cases[] = {{5, 1}, {20, 2}, {25, 2}, {40, 3}, {100, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workMs);
    PacedRun r;
    r.clock.Restart(r.now);
    r.For(Ntsc(), 10000, c.workMs);
    // Emulated time keeps up with real time by running frames undrawn.
    EXPECT_NEAR(r.frames, 600, 8);
    EXPECT_LE(r.maxFramesPerPass, c.maxPerPass);
  }
  // Slower than 20 frames per pass cannot keep up: the clock starts over
  // and each pass runs a single frame.
  PacedRun r;
  r.clock.Restart(r.now);
  r.For(Ntsc(), 10000, 500);
  EXPECT_LT(r.frames, 600);
}

TEST(FramePacerTest, LinkBusyPacing) {
  PacingInputs in = Ntsc();
  in.linkBusy = true;
  in.settings.autoFrameSkip = false;  // the settings do not matter then
  in.throttle = true;
  PacingClock clock;
  clock.Restart(0);
  PassPlan plan = PlanPass(clock, in, 3 * 17);
  EXPECT_TRUE(plan.sleep);
  EXPECT_EQ(plan.frames, 3);
  EXPECT_EQ(clock.base, 0u);
  plan = PlanPass(clock, in, 400);  // 24 periods
  EXPECT_EQ(plan.frames, 20);
  EXPECT_EQ(clock.base, 400u);
}

TEST(FramePacerTest, TickCountWrapsAround) {
  PacingClock clock;
  clock.Restart(0xFFFFFFF0u);
  const PassPlan plan = PlanPass(clock, Ntsc(), 0x00000020u);  // 48 ms later
  EXPECT_EQ(plan.frames, 2);
  EXPECT_EQ(clock.base, 0xFFFFFFF0u);
}

TEST(FramePacerTest, SettingsComeFromConfig) {
  Config c;
  c.emulation.AutoFrameSkip = 0;
  c.emulation.ThrottleFPS = 240;
  c.graphics.SyncDraw = 1;
  c.graphics.WindowVSync = 0;
  c.graphics.SyncNoSleep = 1;
  c.general.fullScreenActive = 1;
  const PacingSettings s = PacingSettingsFrom(c);
  EXPECT_FALSE(s.autoFrameSkip);
  EXPECT_EQ(s.throttleFps, 240);
  EXPECT_TRUE(s.syncDraw);
  EXPECT_FALSE(s.windowVSync);
  EXPECT_TRUE(s.syncNoSleep);
  EXPECT_TRUE(s.fullScreen);
}

TEST(FrameRateMeterTest, RateOverThirtyTwoPasses) {
  char text[64];
  FrameRateMeter m;
  m.Reset();
  EXPECT_STREQ(m.Format(text, sizeof text), "FPS:0.0");
  uint32_t t = 100;
  for (int i = 0; i < 31; i++, t += 16) m.Tick(t, true);
  EXPECT_EQ(m.Tenths(), 0) << "recomputed only when the ring wraps";
  m.Tick(t, true);
  EXPECT_EQ(m.Tenths(), 625);  // 31 intervals of 16 ms
  EXPECT_STREQ(m.Format(text, sizeof text), "FPS:62.5");

  for (int i = 0; i < 32; i++, t += 17) m.Tick(t, true);
  EXPECT_EQ(m.Tenths(), 588);
  EXPECT_STREQ(m.Format(text, sizeof text), "FPS:58.8");

  for (int i = 0; i < 32; i++) m.Tick(t, true);  // all at one instant
  EXPECT_EQ(m.Tenths(), 0);

  for (int i = 0; i < 32; i++, t += 16) m.Tick(t, false);
  EXPECT_EQ(m.Tenths(), 0) << "display off";
}

}  // namespace

// The direct link's pass: a peer ahead adds a frame, a peer in step clears
// the stall count, no peer block skips the pass, and the 601st stalled pass
// in a row closes the link.
TEST(FramePacerTest, DirectLinkPassFollowsThePeer) {
  struct Case {
    int sync;
    int frames, stalls;
    int wantFrames, wantStalls;
    bool catchUp, skipRun, close;
  };
  const Case cases[] = {
      {1, 0, 7, 2, 0, true, false, false},   {1, 1, 7, 2, 0, true, false, false},
      {1, 3, 0, 4, 0, true, false, false},   {1, -1, 0, 2, 0, true, false, false},
      {0, 3, 9, 3, 0, false, false, false},  {-1, 1, 0, 1, 1, false, true, false},
      {-1, 5, 599, 5, 600, false, true, false}, {-1, 1, 600, 1, 601, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sync << " " << c.frames << " " << c.stalls);
    PassPlan plan;
    plan.frames = c.frames;
    int stalls = c.stalls;
    const DirectLinkPass pass = PlanDirectLinkPass(c.sync, &plan, &stalls);
    EXPECT_EQ(plan.frames, c.wantFrames);
    EXPECT_EQ(stalls, c.wantStalls);
    EXPECT_EQ(pass.catchUp, c.catchUp);
    EXPECT_EQ(pass.skipRun, c.skipRun);
    EXPECT_EQ(pass.close, c.close);
  }
}
