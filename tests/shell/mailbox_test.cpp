#include "shell/mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/thread_sync.h"

namespace {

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

}  // namespace
