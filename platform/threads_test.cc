/*
 * Checks the thread, event, lock and condition with real threads and a steady clock. Timed waits
 * are tested from both sides: one that nobody ends must last about its timeout, and one that is
 * woken must return far sooner than its limit. Data shared with a routine travels through its
 * single pointer argument and is either atomic or touched under the lock while threads run.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

TEST(ThreadsTest, ThreadRunsAndEndsAndEventIsConsumedByTest) {
  platform::AutoResetEvent event;
  EXPECT_FALSE(event.TestAndConsume());
  event.Signal();
  EXPECT_TRUE(event.TestAndConsume());
  EXPECT_FALSE(event.TestAndConsume());

  std::atomic<int> value{0};
  platform::Thread thread;
  EXPECT_FALSE(thread.WasStarted());
  ASSERT_TRUE(thread.Start([](void* p) { static_cast<std::atomic<int>*>(p)->store(7); }, &value));
  // Refused even if the first routine has already ended, because only Join frees the object for
  // another start.
  EXPECT_FALSE(thread.Start([](void*) {}, nullptr));  // one at a time
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(value.load(), 7);
}

TEST(ThreadsTest, WaitForEndTimesOutWhileTheRoutineRunsAndWakesAtItsEnd) {
  platform::Thread thread;
  EXPECT_TRUE(thread.WaitForEnd(0));  // nothing started: nothing to wait for
  std::atomic<bool> release{false};
  ASSERT_TRUE(thread.Start(
      [](void* p) {
        // The routine spins until the test sets this flag, so the thread is certain to be running
        // during the 30 ms wait.
        auto* go = static_cast<std::atomic<bool>*>(p);
        while (!go->load()) platform::SleepMilliseconds(1);
      },
      &release));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(thread.WaitForEnd(30));
  // The bound is 25 rather than 30, which leaves 5 ms for clock and timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_TRUE(thread.IsRunning());

  release = true;
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread.WaitForEnd(10000));
  // Woken by the end, long before the ten seconds, and seen ended.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.WaitForEnd(0));
  thread.Join();
}

TEST(ThreadsTest, ConditionWakesAWaiterAndTimesOut) {
  platform::Lock lock;
  platform::Condition condition;
  // Nobody wakes it: the wait ends by its timeout, with the lock held again.
  auto start = std::chrono::steady_clock::now();
  lock.Acquire();
  condition.WaitFor(lock, 30);
  lock.Release();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

  struct Shared {
    platform::Lock* lock;
    platform::Condition* condition;
    int value = 0;
  } shared{&lock, &condition};
  platform::Thread thread;
  ASSERT_TRUE(thread.Start(
      [](void* p) {
        auto* s = static_cast<Shared*>(p);
        // The delay makes it likely that the test is already waiting when the value changes; the
        // result does not depend on it.
        platform::SleepMilliseconds(20);
        platform::ScopedLock hold(*s->lock);
        s->value = 5;
        s->condition->WakeAll();
      },
      &shared));
  start = std::chrono::steady_clock::now();
  {
    // The value is tested under the lock before the first wait, so a change made earlier ends the
    // loop without any wake.
    platform::ScopedLock hold(lock);
    while (shared.value == 0) condition.WaitFor(lock, 10000);
    EXPECT_EQ(shared.value, 5);
  }
  // Woken long before the ten seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  thread.Join();
}

// WakeOne wakes a waiting thread: each of three waiters takes one token
// handed out with one WakeOne each, long before their waits would end.
TEST(ThreadsTest, WakeOneWakesAWaiterForEachToken) {
  struct Shared {
    platform::Lock lock;
    platform::Condition condition;
    int tokens = 0;
    int taken = 0;
    int waiting = 0;
  } shared;
  // Declared after `shared`, so the threads are destroyed, and thereby joined, before the state
  // they use goes away.
  platform::Thread threads[3];
  for (platform::Thread& thread : threads) {
    ASSERT_TRUE(thread.Start(
        [](void* p) {
          auto* s = static_cast<Shared*>(p);
          platform::ScopedLock hold(s->lock);
          // Counted under the lock, which this thread then gives up only inside WaitFor: once the
          // test reads 3, all three have entered their wait.
          ++s->waiting;
          while (s->tokens == 0) s->condition.WaitFor(s->lock, 10000);
          --s->tokens;
          ++s->taken;
        },
        &shared));
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // The lock is taken and released on each pass, which lets the remaining threads in to count
    // themselves.
    platform::ScopedLock hold(shared.lock);
    if (shared.waiting == 3) break;
  }
  for (int i = 0; i < 3; ++i) {
    platform::ScopedLock hold(shared.lock);
    // The token is added before the wake and under the same lock, so a woken thread finds it; a
    // thread that finds 0 waits again.
    ++shared.tokens;
    shared.condition.WakeOne();
  }
  for (platform::Thread& thread : threads) thread.Join();
  // Read without the lock, since the joins above have ended every other thread that touches it.
  EXPECT_EQ(shared.taken, 3);
  EXPECT_EQ(shared.tokens, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
