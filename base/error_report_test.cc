#include "base/error_report.h"

#include <gtest/gtest.h>

#include <thread>

// Problems listed on the program's thread are counted; a debug build stops
// a message shown from any other thread before it reaches the user.
TEST(ErrorReportTest, ListedProblemsAreCountedOnTheProgramsThread) {
  ListProblems(true);
  const int before = GetProblemCount();
  EXPECT_FALSE(ErrorBox("a problem %d", 1));
  ReportProblem("[x]another");
  ListProblems(false);
  EXPECT_EQ(GetProblemCount(), before + 2);
}

#ifndef NDEBUG
TEST(ErrorReportDeathTest, AMessageFromAnotherThreadStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto from_a_thread = [](void (*show)()) {
    std::thread other(show);
    other.join();
  };
  EXPECT_DEATH(from_a_thread([] {
                 ListProblems(true);
                 ErrorBox("from a thread");
               }),
               "ErrorBox called off the program's thread");
  EXPECT_DEATH(from_a_thread([] { ReportProblem("from a thread"); }),
               "ReportProblem called off the program's thread");
  EXPECT_DEATH(from_a_thread([] { ReportNotice("from a thread"); }),
               "ReportNotice called off the program's thread");
}
#endif
