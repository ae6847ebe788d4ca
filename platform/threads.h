#pragma once

#include <memory>

// Threads, an auto-reset event and a lock, for Packwright's worker.
namespace platform {

// One worker thread. Not copyable.
class Thread {
 public:
  Thread();
  ~Thread();  // joins a thread that was started
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `routine(argument)` on a new thread. False when one was started
  // and not yet joined, or when no thread can be made.
  bool Start(void (*routine)(void*), void* argument);
  // True between a successful Start and the end of the routine.
  bool IsRunning() const;
  // Waits without limit for the routine to end; nothing if never started.
  void Join();
  bool WasStarted() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An auto-reset event: Signal sets it; TestAndConsume answers whether it was
// set and clears it. Safe from any thread; never blocks.
class AutoResetEvent {
 public:
  AutoResetEvent();
  ~AutoResetEvent();
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Signal();
  void Reset();
  bool TestAndConsume();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A non-recursive lock.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire();
  void Release();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class ScopedLock {
 public:
  explicit ScopedLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~ScopedLock() { lock_.Release(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lock& lock_;
};

void SleepMilliseconds(int milliseconds);

}  // namespace platform
