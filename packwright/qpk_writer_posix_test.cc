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
  // The standing volume holds what the sources held when they were
  // examined: only a link told to write it again copies them.
  placement_.rewrite_all = true;
  EXPECT_EQ(Link(), kLinkFileError);
  EXPECT_EQ(Volume('A'), volume);  // the first link's volume stands
  EXPECT_EQ(VolumeFiles(), std::vector<std::string>{"sndA.qpk"});
}

// Small sources are read into the bytes written with the next header,
// larger ones copied from file to file (or through the buffer from another
// file system): around the size where one way gives way to the other, each
// entry's header, data and fill are where the pointer table says, on this
// file system and from another one.
TEST_F(QpkWriterTestPosix, SourcesAroundTheReadThroughSizeLandWhereThePointersSay) {
  const uint32_t kLimit = 64u << 10;
  const uint32_t sizes[] = {1, kLimit - 1, kLimit, kLimit + 1, 3 * kLimit + 7, 256 - 32};
  char pattern[] = "/dev/shm/packwright_test_XXXXXX";
  std::vector<std::string> folders = {""};
  if (mkdtemp(pattern) != nullptr) folders.push_back(std::string(pattern) + "/");
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder.empty() ? "here" : folder);
    registry_ = CQpkRegistry();
    std::vector<std::string> contents;
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i) {
      contents.push_back(Content(sizes[i], static_cast<int>(i) + 1));
      const std::string name = folder + "s" + std::to_string(i) + ".wav";
      Source(name, contents.back());
      Register(1, static_cast<int32_t>(i) + 1, name);
    }
    ASSERT_EQ(Link(), kLinkOk);
    const std::string volume = Volume('A');
    auto sector = [&](size_t k) { return static_cast<size_t>(SectorAt(volume, 3 * k)) * 256; };
    for (size_t i = 0; i < contents.size(); ++i) {
      const std::string name = folder + "s" + std::to_string(i) + ".wav";
      const size_t header = 16 + (name.size() + 1 + 15) / 16 * 16;
      const size_t at = sector(i + 1);
      const size_t end = sector(i + 2);
      ASSERT_LE(at + header + contents[i].size(), end) << i;
      const size_t fill = end - at - header - contents[i].size();
      EXPECT_EQ(volume.substr(at + 16, name.size() + 1), name + '\0') << i;
      EXPECT_TRUE(volume.substr(at + header, contents[i].size()) == contents[i]) << i;
      EXPECT_EQ(volume.substr(at + header + contents[i].size(), fill), std::string(fill, '\0'))
          << i;
      EXPECT_LT(fill, 256u) << i;
    }
    // The footer follows the last entry's fill.
    EXPECT_EQ(volume.size(), sector(contents.size() + 1) + 16);
  }
  if (folders.size() > 1) std::system(("rm -rf '" + folders[1] + "'").c_str());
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

// A source written to while it is copied (Windows keeps others from
// writing to a file the link has open) is not the file examined: the link
// fails, naming it, and the earlier volume stands. Small sources are read
// through the pending bytes, large ones copied from file to file.
TEST_F(QpkWriterTestPosix, ASourceWrittenWhileItIsCopiedFailsTheLink) {
  for (const uint32_t size : {100u, 70000u}) {
    SCOPED_TRACE(size);
    test_support::ClearFolder(".");
    registry_ = CQpkRegistry();
    host_ = RecordingHost();
    folder_.Write("sndA.qpk", "the earlier volume A");
    Source("a.wav", Content(10, 1));
    Source("b.wav", Content(size, 2));
    Source("c.wav", Content(20, 3));
    Register(1, 1, "a.wav");
    Register(1, 2, "b.wav");
    Register(1, 3, "c.wav");
    host_.on_file = [&](const std::string& path) {
      if (path == "b.wav") {
        ASSERT_TRUE(test_support::WriteBytes("b.wav", Content(size, 2) + "more"));
      }
    };
    EXPECT_EQ(Link(), kLinkFileError);
    EXPECT_EQ(host_.files.back(), "b.wav");
    EXPECT_EQ(Volume('A'), "the earlier volume A");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "sndA.qpk"}));
  }
}

}  // namespace
