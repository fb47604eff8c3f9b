/*
 * Exercises an auto-reset event, a worker thread wrapper and a millisecond tick count. An event
 * holds at most one signal, and TryWait or Wait takes it, so the event is clear again afterwards.
 * The thread tests park a worker in Wait on such an event; the test therefore decides when the
 * routine may return, by setting the event, and then joins.
 */
#include "base/thread_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace {

TEST(AutoResetEventTest, SignalIsTakenOnceAndResetClearsIt) {
  AutoResetEvent ev;
  ASSERT_TRUE(ev.Create());
  ASSERT_TRUE(ev.IsOpen());
  EXPECT_FALSE(ev.TryWait()) << "a new event is clear";

  ev.Set();
  EXPECT_TRUE(ev.TryWait());
  EXPECT_FALSE(ev.TryWait()) << "taking the signal clears it";

  ev.Set();
  ev.Set();
  EXPECT_TRUE(ev.TryWait());
  EXPECT_FALSE(ev.TryWait()) << "setting a set event does not count twice";

  ev.Set();
  ev.Reset();
  EXPECT_FALSE(ev.TryWait());

  ev.Set();
  ev.Wait();  // returns at once and takes the signal
  EXPECT_FALSE(ev.TryWait());

  EXPECT_TRUE(ev.Create()) << "creating an existing event keeps it";
  ev.Close();
  EXPECT_FALSE(ev.IsOpen());
  ev.Set();
  ev.Wait();  // a closed event never blocks
  EXPECT_FALSE(ev.TryWait());
}

// Lives on the test's stack and is used by the waiter thread too, so the thread must be joined
// before it goes out of scope.
struct WaitRun {
  AutoResetEvent* ev;
  std::atomic<int> woken{0};
};

TEST(AutoResetEventTest, WaitBlocksUntilAnotherThreadSets) {
  AutoResetEvent ev;
  ASSERT_TRUE(ev.Create());
  WaitRun run{&ev};
  WorkerThread waiter;
  ASSERT_TRUE(waiter.Start(
      [](void* p) {
        auto* r = static_cast<WaitRun*>(p);
        r->ev->Wait();
        r->woken = 1;
      },
      &run));
  // Holds however far the waiter has got, since nothing has set the event yet. A waiter that
  // starts late still finds the signal, because it stays set until taken.
  EXPECT_EQ(run.woken.load(), 0);
  ev.Set();
  waiter.Join();
  EXPECT_EQ(run.woken.load(), 1);
  EXPECT_FALSE(waiter.Exists());
  EXPECT_FALSE(ev.TryWait()) << "the waiter took the signal";
}

TEST(WorkerThreadTest, PriorityIsAppliedWhileTheThreadExists) {
  AutoResetEvent release;
  ASSERT_TRUE(release.Create());
  WorkerThread t;
  EXPECT_EQ(t.Priority(), 0);
  ASSERT_TRUE(t.Start([](void* p) { static_cast<AutoResetEvent*>(p)->Wait(); }, &release));
  EXPECT_FALSE(t.Start([](void*) {}, nullptr)) << "one thread per object";
  for (int value : {-15, -2, -1, 0, 1, 2, 15}) {
    t.SetPriority(value);
    EXPECT_EQ(t.Priority(), value);
  }
  release.Set();
  t.Join();
  EXPECT_EQ(t.Priority(), 0);
}

TEST(ClockTest, TickCountDoesNotGoBackwards) {
  const uint32_t a = SystemMilliseconds();
  SleepMilliseconds(2);
  const uint32_t b = SystemMilliseconds();
  // The unsigned difference survives a wrap of the count: from 0xFFFFFFFF to 1 it is 2. A step
  // back by one would give 0xFFFFFFFF and fail.
  EXPECT_LT(b - a, 0x80000000u);
}

}  // namespace

namespace {

TEST(WorkerThreadTest, EndedOnlyOnceTheRoutineHasReturned) {
  AutoResetEvent release;
  ASSERT_TRUE(release.Create());
  WorkerThread t;
  EXPECT_FALSE(t.Ended()) << "no thread";
  ASSERT_TRUE(t.Start([](void* p) { static_cast<AutoResetEvent*>(p)->Wait(); }, &release));
  EXPECT_FALSE(t.Ended()) << "the routine waits for the release";
  // The routine needs a moment to return after the signal, so the loop below polls instead of
  // checking once.
  release.Set();
  while (!t.Ended()) SleepMilliseconds(1);
  EXPECT_TRUE(t.Exists()) << "the handle stays until Join";
  t.Join();
  EXPECT_FALSE(t.Ended());
}

}  // namespace
