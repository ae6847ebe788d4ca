// What needs POSIX: a signal as the close request.
#include <csignal>

#include "app/category_job_test_fixture.h"

namespace {

class JobFixturePosix : public JobFixture {};

TEST_F(JobFixturePosix, ClosedWindowIsToldApartFromAnError) {
  ASSERT_TRUE(Prepare("seWA.QPK", "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"));
  Folder("se");
  dir_.Write("se/se001.wav", Wave(kStereo16));
  dir_.Write("se/se002.wav", Wave(kStereo16));
  // The close request is taken at the job's first pump, before any file.
  std::raise(SIGINT);
  std::string out, err;
  EXPECT_EQ(RunRow(0, &out, &err), StepResult::kClosed);
  EXPECT_EQ(out, Lines({"*** se\\実行開始 ***"}));
  EXPECT_EQ(err, "");
  EXPECT_EQ(linker_.GetLinkCount(), 0);
}

}  // namespace
