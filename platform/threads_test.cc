#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>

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
  EXPECT_FALSE(thread.Start([](void*) {}, nullptr));  // one at a time
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(value.load(), 7);
}

}  // namespace
