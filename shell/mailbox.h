// The one-slot command mailbox between the user-interface thread and the
// emulation thread: three words (code, pointer argument, integer argument)
// and two auto-reset events. The sender writes the words, sets the command
// event and waits for the acknowledge; the thread reads the words only after
// the command event fired. All senders are on one thread, so one command is
// in flight at a time.
#pragma once
#include <cstdint>

#include "base/thread_sync.h"

struct MailboxCommand {
  int code = 0;
  // A path or text, or a small value carried in the pointer-sized word. Paths
  // always travel here: the integer word is 32 bits on every build.
  const void* pointer = nullptr;
  int integer = -1;

  const char* Text() const { return static_cast<const char*>(pointer); }
  int Value() const { return static_cast<int>(reinterpret_cast<intptr_t>(pointer)); }
  static const void* FromValue(int value) {
    return reinterpret_cast<const void*>(static_cast<intptr_t>(value));
  }
};

class CommandMailbox {
 public:
  // Makes both events where missing and clears them. False, with both
  // closed, when one cannot be made.
  bool Open();
  void Close();
  bool IsOpen() const { return command_.IsOpen() && acknowledge_.IsOpen(); }

  // Sender side. Post writes the slot and sets the command event without
  // waiting (the start command is posted before the thread exists); Send
  // also waits without limit for the acknowledge.
  void Post(int code, const void* pointer, int integer);
  void Send(int code, const void* pointer, int integer);
  void WaitAcknowledge() { acknowledge_.Wait(); }

  // Thread side. Take tests the command event without waiting and copies
  // the slot out (code 0 when no command is pending).
  MailboxCommand Take();
  void Acknowledge() { acknowledge_.Set(); }

 private:
  AutoResetEvent command_;
  AutoResetEvent acknowledge_;
  MailboxCommand slot_;
};
