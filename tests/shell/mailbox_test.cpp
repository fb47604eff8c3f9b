#include "shell/mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "shell/thread_sync.h"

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
  EXPECT_EQ(run.woken.load(), 0);
  ev.Set();
  waiter.Join();
  EXPECT_EQ(run.woken.load(), 1);
  EXPECT_FALSE(waiter.Exists());
  EXPECT_FALSE(ev.TryWait()) << "the waiter took the signal";
}

TEST(MailboxCommandTest, ValuesTravelInThePointerWord) {
  for (int v : {0, 1, -1, 20, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
    MailboxCommand c;
    c.pointer = MailboxCommand::FromValue(v);
    EXPECT_EQ(c.Value(), v);
  }
  MailboxCommand none;
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.pointer, nullptr);
  EXPECT_EQ(none.integer, -1);
}

// A receiver that records every command until the exit code, acknowledging
// each one as the emulation thread does.
struct Receiver {
  CommandMailbox* box = nullptr;
  std::vector<MailboxCommand> seen;
  std::atomic<int> idlePasses{0};

  static void Run(void* p) {
    auto* r = static_cast<Receiver*>(p);
    for (;;) {
      const MailboxCommand c = r->box->Take();
      if (c.code == -1) return;
      if (c.code == 0) {
        r->idlePasses++;
        SleepMilliseconds(0);
        continue;
      }
      r->seen.push_back(c);
      r->box->Acknowledge();
    }
  }
};

TEST(CommandMailboxTest, EachSendIsCarriedOutOnceAndInOrder) {
  CommandMailbox box;
  ASSERT_TRUE(box.Open());
  EXPECT_EQ(box.Take().code, 0) << "nothing pending";

  Receiver r;
  r.box = &box;
  // The first command is posted before the receiver exists.
  static const char kPath[] = "C:\\games\\state.qst";
  box.Post(1, kPath, 7);
  WorkerThread t;
  ASSERT_TRUE(t.Start(&Receiver::Run, &r));
  box.WaitAcknowledge();
  ASSERT_EQ(r.seen.size(), 1u);

  // Send returns only after the receiver has recorded the command, so the
  // vector may be read between sends.
  uint64_t big = 0;
  for (int i = 2; i < 500; i++) {
    box.Send(i, &big, -i);
    ASSERT_EQ(r.seen.size(), size_t(i));
    EXPECT_EQ(r.seen.back().code, i);
    EXPECT_EQ(r.seen.back().pointer, &big) << "the pointer arrives whole";
    EXPECT_EQ(r.seen.back().integer, -i);
  }
  EXPECT_EQ(r.seen[0].Text(), kPath);
  EXPECT_EQ(r.seen[0].integer, 7);

  box.Post(-1, nullptr, -1);
  t.Join();
  EXPECT_EQ(r.seen.size(), 499u);
  box.Close();
  EXPECT_FALSE(box.IsOpen());
}

TEST(CommandMailboxTest, OpenClearsAStaleSignal) {
  CommandMailbox box;
  ASSERT_TRUE(box.Open());
  box.Post(5, nullptr, 0);
  box.Acknowledge();
  ASSERT_TRUE(box.Open());
  EXPECT_EQ(box.Take().code, 0);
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
  EXPECT_LT(b - a, 0x80000000u);
}

}  // namespace
