#pragma once

#include <memory>

#include "platform/thread_annotations.h"

// Threads, an auto-reset event, a lock and a condition to wait on: for
// Packwright's worker and the program's encoding threads.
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
  // Waits up to `milliseconds` for the routine to end, waking as soon as it
  // does: true once it has ended (or when none was started), false when the
  // time ran out first. The thread is not joined.
  bool WaitForEnd(int milliseconds);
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

// A non-recursive lock. Members it guards are marked GUARDED_BY, and clang
// checks that they are touched only while it is held.
class CAPABILITY("mutex") Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() ACQUIRE();
  void Release() RELEASE();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Lets threads wait under a Lock for a change that another thread makes
// under the same lock. WaitFor must be called with the lock held: it releases
// the lock while it waits and holds it again when it returns, after WakeAll,
// after the timeout, or spuriously, so callers test their own state in a
// loop.
class Condition {
 public:
  Condition();
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  void WaitFor(Lock& lock, int milliseconds) REQUIRES(lock);
  void WakeAll();
  // Wakes one waiting thread, if any waits.
  void WakeOne();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Holds `lock` from construction to destruction.
class SCOPED_CAPABILITY ScopedLock {
 public:
  explicit ScopedLock(Lock& lock) ACQUIRE(lock) : lock_(lock) { lock_.Acquire(); }
  ~ScopedLock() RELEASE() { lock_.Release(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lock& lock_;
};

void SleepMilliseconds(int milliseconds);
// The number of processors of the machine, as the system reports it; at
// least 1.
int ProcessorCount();

}  // namespace platform
