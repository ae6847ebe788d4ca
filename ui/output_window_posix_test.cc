// The terminal backend of the output window: log lines go to standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/console.h"
#include "ui/message_pump.h"
#include "ui/output_window.h"
#include "ui/terminal_log.h"

namespace {

// Capture starts ahead of Create because Create decides on colouring from what standard output is
// at that moment.
TEST(OutputWindowTest, NothingIsPrintedBeforeCreateOrAfterClose) {
  COutputWindow window;
  testing::internal::CaptureStdout();
  window.Print("before", 0, 0, 0);
  ASSERT_TRUE(window.Create(3));
  // The digits and newlines add up to 48,890 bytes, below the 64 KiB block limit, so all of them
  // are still held when Close writes them out.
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
  // 511 and -256 come to 255 and 0 modulo 256, so this counts as a problem line and passes quiet;
  // 254 below does not.
  window.Print("problem, parts modulo 256", 255 + 256, -256, 0);
  window.Print("near red", 254, 0, 0);
  window.Print("black", 0, 0, 0);
  window.SetQuiet(false);
  // Lines refused while quiet was on were never held, so turning it off does not bring them back.
  window.Print("black, not quiet", 0, 0, 0);
  window.FlushLog();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "problem\nproblem, parts modulo 256\nblack, not quiet\n");
}

// Result lines are held back and written in blocks; each of these lets
// every line printed before it out, in order, before it returns.
TEST(OutputWindowTest, HeldResultLinesGoOutAtEachOccasion) {
  struct Occasion {
    const char* what;
    void (*let_out)(COutputWindow& window);
  };
  // Stage and problem lines flush as they are added, standard error through the hook that Create
  // installs, FlushLog and EndRun directly.
  const Occasion occasions[] = {
      {"a stage line", [](COutputWindow& w) { PrintLine(w, "stage", LogKind::kStage); }},
      {"a problem line", [](COutputWindow& w) { PrintLine(w, "problem", LogKind::kProblem); }},
      {"anything on standard error", [](COutputWindow&) { platform::WriteStderr("notice\n"); }},
      {"FlushLog", [](COutputWindow& w) { w.FlushLog(); }},
      {"the end of the run", [](COutputWindow& w) { w.EndRun("done", StepResult::kDone); }},
      {"the event pump, once the first line has waited",
       [](COutputWindow&) {
         std::this_thread::sleep_for(std::chrono::milliseconds(kTerminalLogWaitMs + 20));
         PumpMessages();
       }},
  };
  for (const Occasion& occasion : occasions) {
    SCOPED_TRACE(occasion.what);
    // The held text is shared by all windows; this one's destructor flushes it and removes the
    // hook, so each occasion starts empty.
    COutputWindow window;
    ASSERT_TRUE(window.Create(3));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PrintLine(window, "one", LogKind::kResult);
    PrintLine(window, "two", LogKind::kResult);
    PumpMessages();  // not yet due
    // Ending this capture and starting another separates what was written early from what the
    // occasion lets out.
    const std::string held = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    occasion.let_out(window);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Checked only after both captures have ended, so that a failure message is not captured too.
    EXPECT_EQ(held, "");
    // Only the first 8 bytes count, since a stage or problem line follows with its own text.
    EXPECT_EQ(out.substr(0, 8), "one\ntwo\n");
  }
}

}  // namespace
