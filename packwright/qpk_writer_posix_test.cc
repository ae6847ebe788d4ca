// What only POSIX can arrange: a file size limit, another file system, a
// symbolic link.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "packwright/qpk_writer_test_fixture.h"

namespace {

class QpkWriterTestPosix : public QpkWriterTest {};

// A link planted at a volume's name is replaced, never written through.
TEST_F(QpkWriterTestPosix, AVolumeIsNeverWrittenThroughALinkPlantedAtItsName) {
  RegisterSmall(1, 1, 1);
  folder_.Write("outside", "not the link's");
  ASSERT_EQ(symlink(folder_.Path("outside").c_str(), "sndA.qpk"), 0);
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(folder_.Read("outside"), "not the link's");
  struct stat st;
  ASSERT_EQ(lstat("sndA.qpk", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(Volume('A').size(), 256 * 3 + 16u);
}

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
  EXPECT_EQ(Volume('A'), volume);  // the first link's volume stands
  EXPECT_EQ(VolumeFiles(), std::vector<std::string>{"sndA.qpk"});
}

// The limit stands for a full disk: writes beyond 4096 bytes fail (with
// EFBIG). The writer itself is tested here; the program's own handling of
// the limit is a test of the program.
TEST_F(QpkWriterTestPosix, FullDiskFailsWithFileErrorAndGivesTheSpaceBack) {
  folder_.Write("sndA.qpk", "the earlier volume A");
  Source("big.wav", Content(20000, 1));
  Register(1, 1, "big.wav");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(Link());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kLinkFileError);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"big.wav", "sndA.qpk"}));
  EXPECT_EQ(Volume('A'), "the earlier volume A");
}

}  // namespace
