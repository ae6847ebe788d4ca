/*
 * Exercises the CMemory buffer: how sizes of zero or less are refused, what a resize keeps, what
 * an index outside the buffer does, and what copying does to sizes. Tests that care about messages
 * capture standard error around the calls.
 */
#include "base/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/test_support.h"

namespace {

TEST(CMemoryTest, AllocAndResizeRefuseNonPositiveSizesSilently) {
  CMemory m;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m.Alloc(0));
  EXPECT_FALSE(m.Alloc(-5));
  ASSERT_TRUE(m.Alloc(4));
  // The refused resize also gives up the four bytes just allocated, so the checks below expect an
  // empty buffer.
  EXPECT_FALSE(m.Resize(0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.GetData(), nullptr);
}

TEST(CMemoryTest, ResizeKeepsLeadingBytes) {
  CMemory m;
  ASSERT_TRUE(m.Alloc(10));
  for (int i = 0; i < 10; ++i) m[i] = static_cast<unsigned char>(i + 1);
  ASSERT_TRUE(m.Resize(4));
  EXPECT_EQ(m.GetSize(), 4);
  ASSERT_TRUE(m.Resize(10));
  // Nothing is expected of bytes 4 to 9, which were cut off and added again.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], i + 1);
}

TEST(CMemoryTest, OutOfRangeIndexShowsMessageAndYieldsScratch) {
  CMemory m;
  ASSERT_TRUE(m.Alloc(3));
  m[2] = 9;
  testing::internal::CaptureStderr();
  m[3] = 1;
  m[-1] = 1;
  CMemory empty;
  empty[0] = 1;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            test_support::Notice("CMemory::operator [](3) 範囲外アクセスです") +
                test_support::Notice("CMemory::operator [](-1) 範囲外アクセスです") +
                test_support::Notice("CMemory::operator [](0) 範囲外アクセスです"));
  EXPECT_EQ(m[2], 9);
}

TEST(CMemoryTest, AssignmentCopiesIntoExistingSize) {
  CMemory a;
  CMemory b;
  ASSERT_TRUE(a.Alloc(2));
  ASSERT_TRUE(b.Alloc(4));
  std::memcpy(b.GetData(), "wxyz", 4);
  a = b;
  // Assignment keeps the target's own size, so two of the four bytes arrive; the copy constructor
  // below takes the source's size instead.
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(std::memcmp(a.GetData(), "wx", 2), 0);
  CMemory c(b);
  EXPECT_EQ(c.GetSize(), 4);
  EXPECT_EQ(std::memcmp(c.GetData(), "wxyz", 4), 0);
}

}  // namespace
