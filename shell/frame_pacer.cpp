#include "shell/frame_pacer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/config.h"

PacingSettings PacingSettingsFrom(const Config& c) {
  PacingSettings s;
  s.autoFrameSkip = c.emulation.AutoFrameSkip != 0;
  s.throttleFps = c.emulation.ThrottleFPS;
  s.syncDraw = c.graphics.SyncDraw != 0;
  s.windowVSync = c.graphics.WindowVSync != 0;
  s.syncNoSleep = c.graphics.SyncNoSleep != 0;
  s.fullScreen = c.general.fullScreenActive != 0;
  return s;
}

namespace {

// The throttle rate in force: zero or negative (only a hand-edited ini file
// holds one) means 60, and very high rates are capped.
int ThrottleRate(int fps) {
  if (fps <= 0) return 60;
  return fps < kMaxThrottleFps ? fps : kMaxThrottleFps;
}

}  // namespace

PassPlan PlanPass(PacingClock& clock, const PacingInputs& in, uint32_t now) {
  PassPlan plan;
  const int fps = in.framesPerSecond > 0 ? in.framesPerSecond : 60;
  const double framePeriod = 1000.0 / fps;
  const double behind = static_cast<double>(clock.Elapsed(now)) - clock.accumulator;
  int skip = in.frameSkip;
  if (skip < 0) skip = 0;
  if (skip > kMaxFrameSkip) skip = kMaxFrameSkip;

  if (in.linkBusy) {
    // The peers set the pace: never skip more than 20 frames at once.
    plan.sleep = true;
    plan.period = framePeriod;
    const double n = std::trunc(behind / plan.period);
    if (n > 19) {
      plan.frames = 20;
      clock.Restart(now);
    } else {
      plan.frames = n < -1 ? -1 : static_cast<int>(n);
    }
    return plan;
  }

  const PacingSettings& s = in.settings;
  // Waiting for the vertical blank already paces the picture; with
  // "SyncNoSleep" the thread then does not sleep as well.
  const bool vsync = s.fullScreen ? s.syncDraw : s.windowVSync;
  plan.sleep = (vsync && s.syncNoSleep) ? false : s.autoFrameSkip;
  plan.period = framePeriod;

  if (s.autoFrameSkip && plan.sleep) {
    if (in.diskAccess) {
      // Loading from disk runs ten frames in 1.1 frame periods.
      plan.period = in.framePeriodMs / 10;
      plan.frames = 10;
      clock.Restart(now);
    } else if (skip == 0) {
      const int rate = in.throttle ? ThrottleRate(s.throttleFps) : fps;
      plan.period = 1000.0 / rate;
      const double n = std::trunc(behind / plan.period);
      if (n < 0 || n > kMaxFrameSkip) {
        // Too far behind (or ahead) to catch up: start the clock over.
        plan.frames = 1;
        clock.Restart(now);
      } else {
        plan.frames = static_cast<int>(n);
      }
    } else {
      // Fixed skip: k + 1 frames share one frame period.
      plan.frames = skip + 1;
      plan.period = framePeriod / (skip + 1);
    }
  } else if (in.throttle) {
    // Without sleeping the throttle is a number of frames per pass, from the
    // setting as it stands: the 600 cap above is for the sleeping pace.
    const int64_t frames = (static_cast<int64_t>(s.throttleFps) + 30) / 60;
    plan.frames = frames > INT32_MAX ? INT32_MAX : static_cast<int>(frames);
  } else {
    plan.frames = skip + 1;
  }
  return plan;
}

DirectLinkPass PlanDirectLinkPass(int syncState, PassPlan* plan, int* stallCount) {
  DirectLinkPass pass;
  if (syncState > 0) {
    pass.catchUp = true;
    plan->frames = plan->frames <= 1 ? 2 : plan->frames + 1;
    *stallCount = 0;
  } else if (syncState == 0) {
    *stallCount = 0;
  } else {
    pass.skipRun = true;
    if (++*stallCount > kDirectLinkStallLimit) pass.close = true;
  }
  return pass;
}

uint32_t SleepAfterPass(const PacingClock& clock, const PassPlan& plan, uint32_t now) {
  if (!plan.sleep) return 0;
  const double deadline = clock.accumulator + plan.period;
  const double remaining = std::trunc(deadline - static_cast<double>(clock.Elapsed(now)));
  if (remaining <= 1) return 0;
  // The timer runs at 1 ms resolution: wake a little early rather than late.
  return remaining - 1 > 0xFFFFFFFE ? 0xFFFFFFFEu : static_cast<uint32_t>(remaining - 1);
}

void FrameRateMeter::Reset() {
  std::memset(stamps_, 0, sizeof stamps_);
  index_ = 0;
  tenths_ = 0;
}

void FrameRateMeter::Tick(uint32_t now, bool display) {
  stamps_[index_] = now;
  if (++index_ <= 31) return;
  index_ = 0;
  if (display) {
    // 31 intervals between the first and the last stamp, in tenths.
    const uint32_t span = stamps_[31] - stamps_[0];
    tenths_ = span ? static_cast<int>(310000u / span) : 0;
  } else {
    tenths_ = 0;
  }
}

const char* FrameRateMeter::Format(char* buffer, int size) const {
  std::snprintf(buffer, static_cast<size_t>(size), "FPS:%d.%01d", tenths_ / 10, tenths_ % 10);
  return buffer;
}
