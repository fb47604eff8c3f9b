// Frame pacing of the emulation thread: how many frames a pass runs, how
// long each lasts and how long the pass sleeps afterwards, and the
// frame-rate meter. Everything here is a function of the clock reading and
// the settings handed in, so it can be driven by a fake clock.
#pragma once
#include <cstdint>

class Config;

// The settings one pass reads (the Emulation and Graphics keys of the same
// names, and the run-time full-screen flag).
struct PacingSettings {
  bool autoFrameSkip = true;
  int throttleFps = 120;
  bool syncDraw = false;
  bool windowVSync = false;
  bool syncNoSleep = false;
  bool fullScreen = false;
};
PacingSettings PacingSettingsFrom(const Config& config);

// What else a pass's pacing depends on.
struct PacingInputs {
  PacingSettings settings;
  bool linkBusy = false;    // a netplay game or the direct link runs
  bool throttle = false;    // the throttle toggle is on or the held throttle key is down
  int frameSkip = 0;        // 0 automatic, 1..20 fixed
  bool diskAccess = false;  // the disk drive is being accessed (disk throttling)
  int framesPerSecond = 60;
  double framePeriodMs = 1000.0 / 60;
};

// The pacing clock: the emulated time since the time base.
struct PacingClock {
  uint32_t base = 0;         // ms, system tick count
  double accumulator = 0.0;  // ms of emulated time since base

  void Restart(uint32_t now) {
    base = now;
    accumulator = 0.0;
  }
  // ms since the base; wraps like the tick count.
  uint32_t Elapsed(uint32_t now) const { return now - base; }
};

struct PassPlan {
  // The frame count n. A pass runs max(n, 1) frames: n - 1 undrawn, then
  // one drawn. In steady state n is 0.
  int frames = 0;
  double period = 0.0;  // P, ms of emulated time per frame
  bool sleep = false;   // the pass sleeps to its deadline
};

constexpr int kMaxFrameSkip = 20;
// A throttle rate above this is taken as this (frames per second).
constexpr int kMaxThrottleFps = 600;

// Chooses the pass's frame count and period. Restarts the clock where the
// pacing starts over: a disk-throttled pass, an automatic count outside
// 0..20, a netplay count above 19.
PassPlan PlanPass(PacingClock& clock, const PacingInputs& in, uint32_t now);

// The direct link's part of a pass, after the plan: the peer's blocks decide
// whether the pass catches up, waits or gives up.
constexpr int kDirectLinkStallLimit = 600;
struct DirectLinkPass {
  bool catchUp = false;  // the peer runs ahead: one frame more
  bool skipRun = false;  // no peer block yet: run no frame this pass
  bool close = false;    // too many passes without a peer block: close the link
};
// syncState: the link's GetSyncState (1 ahead, 0 in step, -1 nothing yet).
// Adjusts the plan's frame count and the stall counter.
DirectLinkPass PlanDirectLinkPass(int syncState, PassPlan* plan, int* stallCount);

// Frames the pass runs for a plan (n below 1 still runs one).
inline int FramesToRun(const PassPlan& plan) { return plan.frames > 1 ? plan.frames : 1; }

// What the pass sleeps after its frames, read at `now`: the milliseconds to
// one period past the accumulated time, less 1; 0 (give up the time slice
// only) when the plan does not sleep or the deadline has passed.
uint32_t SleepAfterPass(const PacingClock& clock, const PassPlan& plan, uint32_t now);

// The frame rate over the last 32 passes, in tenths of frames per second,
// recomputed each time the ring of pass times wraps.
class FrameRateMeter {
 public:
  void Reset();
  // Records one pass. With display on, the rate is recomputed when the ring
  // wraps; with display off it is 0.
  void Tick(uint32_t now, bool display);
  int Tenths() const { return tenths_; }
  // "FPS:%d.%01d" of the rate, written into `buffer`.
  const char* Format(char* buffer, int size) const;

 private:
  uint32_t stamps_[32] = {};
  int index_ = 0;
  int tenths_ = 0;
};
