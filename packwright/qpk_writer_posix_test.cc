// What only POSIX can arrange: a file size limit, another file system.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "packwright/qpk_writer_test_fixture.h"

namespace {

class QpkWriterTestPosix : public QpkWriterTest {};

// Between file systems that cannot copy into each other, the bytes go
// through the copy buffer: read whole before anything of them is written.
TEST_F(QpkWriterTestPosix, SourcesOnAnotherFileSystemGoThroughTheBuffer) {
  char pattern[] = "/dev/shm/packwright_test_XXXXXX";
  struct stat shm_stat, here_stat;
  if (stat("/dev/shm", &shm_stat) != 0 || mkdtemp(pattern) == nullptr) {
    GTEST_SKIP() << "no /dev/shm";
  }
  const std::string other = std::string(pattern) + "/";
  struct RemoveOnExit {
    std::string folder;
    ~RemoveOnExit() { std::system(("rm -rf '" + folder + "'").c_str()); }
  } remove_on_exit{other};
  ASSERT_EQ(stat(".", &here_stat), 0);
  if (shm_stat.st_dev == here_stat.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  const std::string a = Content(3000, 1);
  const std::string b = Content(100, 2);
  Source(other + "a.wav", a);
  Source(other + "b.wav", b);
  Register(1, 1, other + "a.wav");
  Register(1, 2, other + "b.wav");
  ASSERT_EQ(Link(), kLinkOk);
  const std::string volume = Volume('A');
  ASSERT_EQ(volume.size(), 256 * (2 + 12 + 1) + 16u);
  const std::string name_a = other + "a.wav";  // no backslash: the whole path
  EXPECT_EQ(volume.substr(512 + 16, name_a.size() + 1), name_a + '\0');
  const size_t header = 16 + (name_a.size() + 1 + 15) / 16 * 16;
  EXPECT_EQ(volume.substr(512 + header, a.size()), a);

  host_.on_volume = [&](const std::string&) {
    ASSERT_EQ(truncate((other + "b.wav").c_str(), 99), 0);
  };
  EXPECT_EQ(Link(), kLinkFileError);
  EXPECT_EQ(Volume('A').size(), 256 * 2 + 12 * 256 + header);  // nothing of b.wav's data
}

TEST_F(QpkWriterTestPosix, FullDiskFailsWithFileError) {
  Source("big.wav", Content(20000, 1));
  Register(1, 1, "big.wav");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The disk is "full" after 4096 bytes: writes beyond fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(Link());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kLinkFileError);
  EXPECT_EQ(Volume('A').size(), 4096u);
}

}  // namespace
