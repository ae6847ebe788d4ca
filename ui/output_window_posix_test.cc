// The terminal backend of the output window: log lines go to standard output.
#include <gtest/gtest.h>

#include <string>

#include "ui/output_window.h"

namespace {

TEST(OutputWindowTest, NothingIsPrintedBeforeCreateOrAfterClose) {
  COutputWindow window;
  testing::internal::CaptureStdout();
  window.Print("before", 0, 0, 0);
  ASSERT_TRUE(window.Create(3));
  for (int i = 0; i < 10000; ++i) PrintLine(window, std::to_string(i).c_str(), LogKind::kResult);
  window.Close();
  window.Print("after", 0, 0, 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string expected;
  for (int i = 0; i < 10000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(out, expected);  // every line kept, in order; standard output is no terminal here
}

TEST(OutputWindowTest, QuietPrintsTheProblemLinesAlone) {
  COutputWindow window;
  ASSERT_TRUE(window.Create(3));
  window.SetQuiet(true);
  testing::internal::CaptureStdout();
  PrintLine(window, "stage", LogKind::kStage);
  PrintLine(window, "result", LogKind::kResult);
  PrintLine(window, "problem", LogKind::kProblem);
  window.Print("problem, parts modulo 256", 255 + 256, -256, 0);
  window.Print("near red", 254, 0, 0);
  window.Print("black", 0, 0, 0);
  window.SetQuiet(false);
  window.Print("black, not quiet", 0, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "problem\nproblem, parts modulo 256\nblack, not quiet\n");
}

}  // namespace
