#include "base/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

std::vector<std::string> g_recorded;

// Every message, listed or not, reaches the record once, with its place;
// a recorded problem reaches the record alone.
TEST(ErrorReportTest, TheRecordTakesEveryMessageOnce) {
  g_recorded.clear();
  SetProblemRecord([](const char* text) { g_recorded.push_back(text); });
  ListProblems(true, [](const char*) {});
  SetProblemPlace("Dir.hed");
  ErrorBox("listed %d", 1);
  ReportProblem("no place");
  ProblemDetail("[Dir.hed]1:2 detail");
  SetProblemPlace("");
  ListProblems(false);
  RecordProblem("[se\\a.wav]a red line");
  ProblemDetail("[w\\]a detail on standard error");
  SetProblemRecord(nullptr);
  RecordProblem("not recorded");
  EXPECT_EQ(g_recorded, (std::vector<std::string>{"[Dir.hed]listed 1", "[Dir.hed]no place",
                                                  "[Dir.hed]1:2 detail", "[se\\a.wav]a red line",
                                                  "[w\\]a detail on standard error"}));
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
