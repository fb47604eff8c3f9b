// The few operating-system pieces the program's threads stand on (the
// emulation thread, the netplay worker and accept threads): an auto-reset
// event, one worker thread with a priority, and the millisecond clock with
// its sleep. Windows builds use kernel events, CreateThread and
// timeGetTime; other builds the standard library with the same behaviour, so
// the same tests run on both.
#pragma once
#include <cstdint>

// An auto-reset event: Set leaves it signalled until one waiter takes the
// signal (Wait or a successful TryWait), which clears it again. Setting a
// signalled event changes nothing.
class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  ~AutoResetEvent();
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  // Makes the event (clear) unless it exists; false when it cannot be made.
  bool Create();
  // Frees the event. Nobody may wait on it any more.
  void Close();
  bool IsOpen() const { return impl_ != nullptr; }

  // Each does nothing on an event that is not open; Wait and TryWait then
  // return at once (TryWait false).
  void Set();
  void Reset();
  void Wait();
  bool TryWait();

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

// One thread running a routine. The handle lives until Join.
class WorkerThread {
 public:
  using Routine = void (*)(void* argument);

  WorkerThread() = default;
  // A thread still running is waited for.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the routine on a new thread (default stack); false when no
  // thread could be made.
  bool Start(Routine routine, void* argument);
  // Waits without limit for the routine to return and frees the handle.
  void Join();
  bool Exists() const { return impl_ != nullptr; }
  // The thread exists and its routine has returned (a zero-time wait on
  // it would succeed); Join then returns at once.
  bool Ended() const;

  // A Windows thread priority value (THREAD_PRIORITY_IDLE -15 ..
  // THREAD_PRIORITY_TIME_CRITICAL 15). Other builds keep it as a record only:
  // raising a thread's priority there needs rights a player does not have.
  void SetPriority(int value);
  // The priority the system reports for the running thread (the recorded
  // value in other builds); 0 without a thread.
  int Priority() const;

  struct Impl;  // the platform's handle, defined by the platform source

 private:
  Impl* impl_ = nullptr;
};

// The system's millisecond tick count (wraps after 49.7 days: subtract, never
// compare) and a sleep of at least that many milliseconds; 0 gives up the
// rest of the time slice.
uint32_t SystemMilliseconds();
void SleepMilliseconds(uint32_t ms);
