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
  for (int i = 0; i < 10000; ++i) window.Print(std::to_string(i).c_str(), 32, 32, 32);
  window.Close();
  window.Print("after", 0, 0, 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string expected;
  for (int i = 0; i < 10000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(out, expected);  // every line kept, in order; standard output is no terminal here
}

}  // namespace
