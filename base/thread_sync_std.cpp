// The thread pieces over the C++ standard library (builds without Windows).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "base/thread_sync.h"

// Builds the event from a flag guarded by a mutex and condition variable, and the worker from a
// std::thread plus an atomic end mark. Each object owns a heap Impl, and a null impl_ means closed
// or not started, which the methods check first. Create or Start must come before the other calls
// have an effect; Close and Join free the Impl, after which the object can be opened or started
// again.
struct AutoResetEvent::Impl {
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;
};

AutoResetEvent::~AutoResetEvent() { Close(); }

bool AutoResetEvent::Create() {
  if (!impl_) impl_ = new (std::nothrow) Impl;
  return impl_ != nullptr;
}

void AutoResetEvent::Close() {
  delete impl_;
  impl_ = nullptr;
}

void AutoResetEvent::Set() {
  if (!impl_) return;
  {
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->signalled = true;
  }
  // The flag is already set under the lock, so a thread that reaches Wait after this notification
  // still finds it.
  impl_->changed.notify_one();
}

void AutoResetEvent::Reset() {
  if (!impl_) return;
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->signalled = false;
}

void AutoResetEvent::Wait() {
  if (!impl_) return;
  std::unique_lock<std::mutex> hold(impl_->lock);
  // The predicate absorbs spurious wakeups and returns at once if Set came first; the flag is then
  // cleared under the same lock, so one Set releases one waiter.
  impl_->changed.wait(hold, [this] { return impl_->signalled; });
  impl_->signalled = false;
}

bool AutoResetEvent::TryWait() {
  if (!impl_) return false;
  std::lock_guard<std::mutex> hold(impl_->lock);
  const bool was = impl_->signalled;
  impl_->signalled = false;
  return was;
}

struct WorkerThread::Impl {
  std::thread thread;
  int priority = 0;
  std::atomic<bool> ended{false};
};

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(Routine routine, void* argument) {
  if (impl_) return false;
  Impl* impl = new (std::nothrow) Impl;
  if (!impl) return false;
  try {
    // The lambda captures the local impl because the routine may run before impl_ is assigned
    // below.
    impl->thread = std::thread([impl, routine, argument] {
      routine(argument);
      impl->ended.store(true);
    });
  } catch (const std::system_error&) {
    delete impl;
    return false;
  }
  impl_ = impl;
  return true;
}

void WorkerThread::Join() {
  if (!impl_) return;
  // Joining comes before the delete, since the thread still stores to ended in this Impl after its
  // routine returns.
  if (impl_->thread.joinable()) impl_->thread.join();
  delete impl_;
  impl_ = nullptr;
}

bool WorkerThread::Ended() const { return impl_ && impl_->ended.load(); }

void WorkerThread::SetPriority(int value) {
  if (impl_) impl_->priority = value;
}

int WorkerThread::Priority() const { return impl_ ? impl_->priority : 0; }

uint32_t SystemMilliseconds() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so unsigned subtraction survives a wrap: from 4294967290 to 10
  // gives 16 ms.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMilliseconds(uint32_t ms) {
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
