// The thread pieces over the Windows kernel: auto-reset events, CreateThread
// and the multimedia timer's tick count.

#include <windows.h>
#include <mmsystem.h>

#include <new>

#include "base/thread_sync.h"

// Wraps kernel event and thread handles, each kept in a heap Impl whose presence marks the object
// as open or started. The kernel does the signalling and waiting, so no extra lock or flag is
// needed here. Close and Join release both the handle and the Impl.
struct AutoResetEvent::Impl {
  HANDLE handle;
};

AutoResetEvent::~AutoResetEvent() { Close(); }

bool AutoResetEvent::Create() {
  if (impl_) return true;
  // The first FALSE selects auto-reset, so a satisfied wait clears the signal itself; the second
  // makes the event start clear.
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!h) return false;
  impl_ = new (std::nothrow) Impl{h};
  if (!impl_) {
    CloseHandle(h);
    return false;
  }
  return true;
}

void AutoResetEvent::Close() {
  if (!impl_) return;
  CloseHandle(impl_->handle);
  delete impl_;
  impl_ = nullptr;
}

void AutoResetEvent::Set() {
  if (impl_) SetEvent(impl_->handle);
}

void AutoResetEvent::Reset() {
  if (impl_) ResetEvent(impl_->handle);
}

void AutoResetEvent::Wait() {
  if (impl_) WaitForSingleObject(impl_->handle, INFINITE);
}

bool AutoResetEvent::TryWait() {
  // A timeout of 0 polls without blocking, and a successful poll consumes the signal.
  return impl_ && WaitForSingleObject(impl_->handle, 0) == WAIT_OBJECT_0;
}

struct WorkerThread::Impl {
  HANDLE handle;
  DWORD id;
  Routine routine;
  void* argument;
};

namespace {

// The Impl outlives the thread (Join frees it), so the new thread may read
// its routine and argument from there.
DWORD WINAPI RunRoutine(LPVOID parameter) {
  auto* impl = static_cast<WorkerThread::Impl*>(parameter);
  impl->routine(impl->argument);
  return 0;
}

}  // namespace

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(Routine routine, void* argument) {
  if (impl_) return false;
  Impl* impl = new (std::nothrow) Impl{nullptr, 0, routine, argument};
  if (!impl) return false;
  // The routine and argument are filled in beforehand because the new thread may read them before
  // CreateThread returns.
  impl->handle = CreateThread(nullptr, 0, RunRoutine, impl, 0, &impl->id);
  if (!impl->handle) {
    delete impl;
    return false;
  }
  impl_ = impl;
  return true;
}

void WorkerThread::Join() {
  if (!impl_) return;
  // Waiting first keeps the Impl alive while RunRoutine may still read from it.
  WaitForSingleObject(impl_->handle, INFINITE);
  CloseHandle(impl_->handle);
  delete impl_;
  impl_ = nullptr;
}

bool WorkerThread::Ended() const {
  // A thread handle stays signalled once its thread has ended, so polling it here takes nothing
  // away from the wait in Join.
  return impl_ && WaitForSingleObject(impl_->handle, 0) == WAIT_OBJECT_0;
}

void WorkerThread::SetPriority(int value) {
  if (impl_) SetThreadPriority(impl_->handle, value);
}

int WorkerThread::Priority() const {
  if (!impl_) return 0;
  const int value = GetThreadPriority(impl_->handle);
  // The error value is mapped to 0, the same number as normal priority, so callers cannot tell the
  // two apart.
  return value == THREAD_PRIORITY_ERROR_RETURN ? 0 : value;
}

uint32_t SystemMilliseconds() { return timeGetTime(); }

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }
