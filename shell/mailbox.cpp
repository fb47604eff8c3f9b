#include "shell/mailbox.h"

bool CommandMailbox::Open() {
  if (!command_.Create() || !acknowledge_.Create()) {
    Close();
    return false;
  }
  command_.Reset();
  acknowledge_.Reset();
  return true;
}

void CommandMailbox::Close() {
  command_.Close();
  acknowledge_.Close();
}

void CommandMailbox::Post(int code, const void* pointer, int integer) {
  // A stale acknowledge must not release the sender before the thread
  // has carried this command out.
  acknowledge_.Reset();
  slot_.code = code;
  slot_.pointer = pointer;
  slot_.integer = integer;
  command_.Set();
}

void CommandMailbox::Send(int code, const void* pointer, int integer) {
  Post(code, pointer, integer);
  acknowledge_.Wait();
}

MailboxCommand CommandMailbox::Take() {
  if (!command_.TryWait()) return MailboxCommand{};
  return slot_;
}
