/*
 * Implements threads, an event, a lock and a condition on the C++ standard library. A thread's end
 * is published through one flag, cleared under a mutex and followed by a notification: WaitForEnd
 * sleeps on it, while IsRunning reads the flag without the mutex. The thread object itself has no
 * lock, so Start, Join and WasStarted must not run at the same time on one Thread.
 */
#include "platform/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

struct Thread::State {
  std::thread thread;
  std::atomic<bool> running{false};
  // The routine's end, for WaitForEnd: `running` goes false under the mutex.
  std::mutex end_mutex;
  std::condition_variable ended;
};

Thread::Thread() : state_(new State) {}

Thread::~Thread() { Join(); }

bool Thread::Start(void (*routine)(void*), void* argument) {
  // A routine that has ended still leaves its thread joinable, so another Start needs a Join
  // first.
  if (state_->thread.joinable()) return false;
  // Set before the thread exists: a short routine could otherwise end first and have its false
  // overwritten by this true.
  state_->running = true;
  try {
    State* state = state_.get();
    state_->thread = std::thread([state, routine, argument] {
      routine(argument);
      {
        // Without the mutex the flag could change between a waiter's test and its sleep, and the
        // notification would be missed.
        std::lock_guard<std::mutex> hold(state->end_mutex);
        state->running = false;
      }
      // The State outlives this: the owner joins the thread before it goes.
      state->ended.notify_all();
    });
  } catch (...) {
    state_->running = false;
    return false;
  }
  return true;
}

bool Thread::IsRunning() const { return state_->running.load(); }

bool Thread::WaitForEnd(int milliseconds) {
  std::unique_lock<std::mutex> hold(state_->end_mutex);
  // The result is the predicate's last value, so a spurious wake goes on waiting and a thread
  // never started answers true at once.
  return state_->ended.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                [this] { return !state_->running.load(); });
}

bool Thread::WasStarted() const { return state_->thread.joinable(); }

void Thread::Join() {
  if (state_->thread.joinable()) state_->thread.join();
}

struct AutoResetEvent::State {
  std::atomic<bool> set{false};
};

AutoResetEvent::AutoResetEvent() : state_(new State) {}
AutoResetEvent::~AutoResetEvent() = default;
void AutoResetEvent::Signal() { state_->set = true; }
void AutoResetEvent::Reset() { state_->set = false; }
// Reading and clearing are one atomic step, so two threads testing after one signal cannot both
// get true.
bool AutoResetEvent::TestAndConsume() { return state_->set.exchange(false); }

struct Lock::State {
  std::mutex mutex;
};

Lock::Lock() : state_(new State) {}
Lock::~Lock() = default;
void Lock::Acquire() { state_->mutex.lock(); }
void Lock::Release() { state_->mutex.unlock(); }

struct Condition::State {
  // The `_any` form waits on any type with lock and unlock, which lets WaitFor pass its adapter
  // around Lock.
  std::condition_variable_any condition;
};

Condition::Condition() : state_(new State) {}
Condition::~Condition() = default;

void Condition::WaitFor(Lock& lock, int milliseconds) {
  // The condition gives the lock back while it waits and takes it again:
  // the caller holds it before and after, as the analysis is told.
  struct Lockable {
    Lock& held;
    void lock() NO_THREAD_SAFETY_ANALYSIS { held.Acquire(); }
    void unlock() NO_THREAD_SAFETY_ANALYSIS { held.Release(); }
  } lockable{lock};
  state_->condition.wait_for(lockable, std::chrono::milliseconds(milliseconds));
}

void Condition::WakeAll() { state_->condition.notify_all(); }

void Condition::WakeOne() { state_->condition.notify_one(); }

void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int ProcessorCount() {
  // The standard allows 0 here when the count is not known.
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace platform
