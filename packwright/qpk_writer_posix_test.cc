#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive_linker_interface.h"
#include "packwright/qpk_writer.h"
#include "testing/test_support.h"

namespace {

// 2020-01-01 00:00:00.5 UTC as a Windows file time, in its two halves.
constexpr time_t kSourceSeconds = 1577836800;
constexpr long kSourceNanoseconds = 500000000;
constexpr uint32_t kSourceTimeLow = 0x69514B40;
constexpr uint32_t kSourceTimeHigh = 0x01D5C036;

std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}
// `size` bytes that differ from file to file and from zero fill.
std::string Content(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(1 + (i * 7 + seed) % 251);
  return out;
}
// The 3-byte sector number at byte `at` of `volume`.
uint32_t SectorAt(const std::string& volume, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(volume.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Records what the writer reports and can cancel or change files at the
// exact points where the writer asks or tells.
class RecordingHost : public CQpkWorkerHost {
 public:
  bool TestCancel() override {
    bool cancel = cancel_pending;
    cancel_pending = false;
    return cancel;
  }
  void SetCurrentVolume(const std::string& name) override {
    volumes.push_back(name);
    if (on_volume) on_volume(name);
  }
  void SetCurrentFile(const std::string& path) override {
    files.push_back(path);
    if (path == cancel_while_copying) cancel_pending = true;
  }
  void SetProgress(int32_t percent) override { progress.push_back(percent); }

  bool cancel_pending = false;
  // The cancel arrives while this file is being copied.
  std::string cancel_while_copying;
  // Runs after the tables are built, just before a volume file is created.
  std::function<void(const std::string&)> on_volume;
  std::vector<std::string> volumes;
  std::vector<std::string> files;
  std::vector<int32_t> progress;
};

// Each test works in a fresh current folder, with relative paths as the
// program uses them.
class QpkWriterTest : public ::testing::Test {
 protected:
  // A source at `utf8_path` (relative, or absolute elsewhere), with the
  // fixed last-write time.
  void Source(const std::string& utf8_path, const std::string& bytes) {
    FILE* f = fopen(utf8_path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << utf8_path;
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(fclose(f), 0);
    struct timespec times[2] = {{kSourceSeconds, kSourceNanoseconds},
                                {kSourceSeconds, kSourceNanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, utf8_path.c_str(), times, 0), 0);
  }
  void Register(int32_t volume, int32_t link, const std::string& path) {
    ASSERT_TRUE(registry_.Register(volume, link, path.c_str()));
  }
  // Registers `count` one-sector sources "f<link>.wav" in `volume`.
  void RegisterSmall(int32_t volume, int32_t first_link, int count) {
    for (int i = 0; i < count; ++i) {
      std::string name = "f" + std::to_string(first_link + i) + ".wav";
      Source(name, Content(10, i));
      Register(volume, first_link + i, name);
    }
  }
  int32_t Link() { return WriteQpkVolumes(registry_, "snd", host_); }
  std::string Volume(char letter) { return folder_.Read(std::string("snd") + letter + ".qpk"); }
  // The names in the folder that end in ".qpk", sorted.
  std::vector<std::string> VolumeFiles() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qpk") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every name in the folder, sorted.
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    while (struct dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The names of FolderNames that are not sources ("*.wav").
  std::vector<std::string> NonSourceNames() {
    std::vector<std::string> names;
    for (const std::string& name : FolderNames()) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wav") != 0) names.push_back(name);
    }
    return names;
  }

  test_support::TempFolder folder_;
  test_support::ScopedCurrentFolder current_{folder_.path()};
  CQpkRegistry registry_;
  RecordingHost host_;
};

// An entry header as the format lays it out, for a name of up to 15 bytes.
std::string Header32(uint32_t data_size, const std::string& name) {
  std::string h = Le32(32) + Le32(data_size) + Le32(kSourceTimeLow) + Le32(kSourceTimeHigh) + name;
  h.resize(32, '\0');
  return h;
}

TEST_F(QpkWriterTest, WorkedExampleVolumeThreeIsExactAndAlone) {
  ASSERT_EQ(mkdir("se", 0777), 0);
  const std::string a = Content(1000, 1);
  const std::string bb = Content(256, 2);
  Source("se/a.wav", a);
  Source("bb.ogg", bb);
  Register(3, 4, "se\\a.wav");
  Register(3, 10, "bb.ogg");

  ASSERT_EQ(Link(), kLinkOk);

  std::string expected(2320, '\0');
  expected.replace(0, 12, Bytes({1, 0, 0, 2, 0, 0, 7, 0, 0, 9, 0, 0}));
  expected.replace(256 + 3 * 3, 3, Bytes({3, 1, 0}));  // link number 4
  expected.replace(256 + 3 * 9, 3, Bytes({3, 2, 0}));  // link number 10
  expected.replace(512, 32, Header32(1000, "a.wav"));
  expected.replace(544, 1000, a);  // then 248 bytes of fill up to sector 7
  expected.replace(1792, 32, Header32(256, "bb.ogg"));
  expected.replace(1824, 256, bb);  // then 224 bytes of fill up to sector 9
  expected.replace(
      2304, 16,
      Bytes({0x4E, 0x4C, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x03, 0x02, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Volume('C'), expected);
  EXPECT_EQ(VolumeFiles(), std::vector<std::string>{"sndC.qpk"});
  EXPECT_EQ(host_.volumes, std::vector<std::string>{"sndC.qpk"});
  EXPECT_EQ(host_.files, (std::vector<std::string>{"se\\a.wav", "bb.ogg"}));
  EXPECT_EQ(host_.progress, (std::vector<int32_t>{50, 100, 100}));
}

TEST_F(QpkWriterTest, LinkMapTakesOneSectorUpToLinkNumber85) {
  for (int32_t highest : {85, 86}) {
    SCOPED_TRACE(highest);
    registry_ = CQpkRegistry();
    RegisterSmall(1, highest, 1);
    ASSERT_EQ(Link(), kLinkOk);
    const std::string volume = Volume('A');
    const uint32_t map_sectors = highest == 85 ? 1 : 2;
    ASSERT_EQ(volume.size(), 256 * (1 + map_sectors + 1) + 16u);
    EXPECT_EQ(SectorAt(volume, 0), 1u);
    EXPECT_EQ(SectorAt(volume, 3), 1 + map_sectors);
    EXPECT_EQ(SectorAt(volume, 6), 2 + map_sectors);
    // Only the highest link number's record is set; it may cross a sector.
    std::string map(256 * map_sectors, '\0');
    map.replace(3 * (highest - 1), 3, Bytes({1, 1, 0}));
    EXPECT_EQ(volume.substr(256, map.size()), map);
  }
}

TEST_F(QpkWriterTest, PointerTableTakesOneSectorUpTo83Entries) {
  for (int entries : {83, 84}) {
    SCOPED_TRACE(entries);
    registry_ = CQpkRegistry();
    RegisterSmall(2, 1, entries);
    ASSERT_EQ(Link(), kLinkOk);
    const std::string volume = Volume('B');
    const uint32_t table_sectors = entries == 83 ? 1 : 2;
    ASSERT_EQ(volume.size(), 256 * (table_sectors + 1 + entries) + 16u);
    EXPECT_EQ(SectorAt(volume, 0), table_sectors);
    for (int k = 1; k <= entries + 1; ++k) {
      ASSERT_EQ(SectorAt(volume, 3 * k), table_sectors + 1 + (k - 1)) << k;
    }
    // Zero behind the last record up to the end of the table.
    EXPECT_EQ(volume.substr(3 * (entries + 2), 256 * table_sectors - 3 * (entries + 2)),
              std::string(256 * table_sectors - 3 * (entries + 2), '\0'));
    EXPECT_EQ(volume.substr(volume.size() - 16, 11),
              Bytes({0x4E, 0x4C, 1, 0, 16, 0, 0, 0, 2, entries, 0}));
  }
}

TEST_F(QpkWriterTest, HeaderGrowsAtSixteenByteNamesAndExactSectorsGetNoFill) {
  const std::string name15 = "abcdefghijk.wav";
  const std::string name16 = "abcdefghijkl.wav";
  ASSERT_EQ(name15.size(), 15u);
  ASSERT_EQ(name16.size(), 16u);
  const std::string exact = Content(256 - 32, 3);     // h + s = 256: no fill
  const std::string over = Content(256 - 48 + 1, 4);  // h + s = 257: 255 bytes of fill
  Source(name15, exact);
  Source(name16, over);
  Source("z.wav", Content(5, 5));
  Register(1, 1, name15);
  Register(1, 2, name16);
  Register(1, 3, "z.wav");
  ASSERT_EQ(Link(), kLinkOk);

  const std::string volume = Volume('A');
  EXPECT_EQ(SectorAt(volume, 3), 2u);
  EXPECT_EQ(SectorAt(volume, 6), 3u);  // right behind the 256 bytes of entry 1
  EXPECT_EQ(SectorAt(volume, 9), 5u);  // entry 2 takes two sectors
  EXPECT_EQ(SectorAt(volume, 12), 6u);
  EXPECT_EQ(volume.substr(512, 256), Header32(exact.size(), name15) + exact);

  std::string header48 = Le32(48) + Le32(over.size()) + Le32(kSourceTimeLow) +
                         Le32(kSourceTimeHigh) + name16 + std::string(16, '\0');
  EXPECT_EQ(volume.substr(768, 48), header48);
  EXPECT_EQ(volume.substr(768 + 48, over.size()), over);
  EXPECT_EQ(volume.substr(768 + 48 + over.size(), 255), std::string(255, '\0'));
  EXPECT_EQ(volume.size(), 6 * 256 + 16u);
}

TEST_F(QpkWriterTest, EveryVolumeCarriesTheSameLinkMapAndItsOwnFooter) {
  RegisterSmall(1, 1, 2);  // link numbers 1, 2
  RegisterSmall(4, 3, 1);  // 3
  RegisterSmall(1, 5, 1);  // 5; link number 4 stays free
  ASSERT_EQ(Link(), kLinkOk);

  EXPECT_EQ(VolumeFiles(), (std::vector<std::string>{"sndA.qpk", "sndD.qpk"}));
  const std::string a = Volume('A');
  const std::string d = Volume('D');
  std::string map(256, '\0');
  map.replace(0, 15, Bytes({1, 1, 0, 1, 2, 0, 4, 1, 0, 0, 0, 0, 1, 3, 0}));
  EXPECT_EQ(a.substr(256, 256), map);
  EXPECT_EQ(d.substr(256, 256), map);
  EXPECT_EQ(a.substr(a.size() - 16),
            Bytes({0x4E, 0x4C, 1, 0, 16, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d.substr(d.size() - 16),
            Bytes({0x4E, 0x4C, 1, 0, 16, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a.size(), 256 * 5 + 16u);
  EXPECT_EQ(d.size(), 256 * 3 + 16u);
  EXPECT_EQ(host_.progress, (std::vector<int32_t>{25, 50, 75, 100, 100}));
}

TEST_F(QpkWriterTest, ProgressDropsTheRemainder) {
  RegisterSmall(1, 1, 3);
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(host_.progress, (std::vector<int32_t>{33, 66, 100, 100}));
}

TEST_F(QpkWriterTest, LinkNumberRegisteredTwiceMapsToTheLaterRegistration) {
  Source("x.wav", Content(10, 1));
  Register(2, 7, "x.wav");  // volume 2 comes after volume 1
  Register(1, 7, "x.wav");
  Register(1, 7, "x.wav");  // and later within volume 1
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(Volume('A').substr(256 + 18, 3), Bytes({2, 1, 0}));
  EXPECT_EQ(Volume('B').substr(256 + 18, 3), Bytes({2, 1, 0}));
}

TEST_F(QpkWriterTest, DoubleByteNamesPassThroughTheSystemConversion) {
  // 表 is 0x95 0x5C: its trail byte is no separator. 音 is 0x89 0xB9.
  Source("\xE8\xA1\xA8.wav", Content(3, 1));
  Register(1, 1, "\x95\x5C.wav");
  ASSERT_EQ(WriteQpkVolumes(registry_, "\x89\xB9", host_), kLinkOk);
  const std::string volume = folder_.Read(
      "\xE9\x9F\xB3"
      "A.qpk");
  ASSERT_EQ(volume.size(), 3 * 256 + 16u);
  EXPECT_EQ(volume.substr(512, 32), Header32(3, "\x95\x5C.wav"));
}

TEST_F(QpkWriterTest, ALaterLinkExaminesTheSourcesAgain) {
  Source("x.wav", Content(10, 1));
  Register(1, 1, "x.wav");
  ASSERT_EQ(Link(), kLinkOk);
  Source("x.wav", Content(300, 2));
  ASSERT_EQ(Link(), kLinkOk);
  const std::string volume = Volume('A');
  ASSERT_EQ(volume.size(), 256 * 4 + 16u);
  EXPECT_EQ(volume.substr(512, 32 + 300), Header32(300, "x.wav") + Content(300, 2));
}

TEST_F(QpkWriterTest, MissingSourceStopsBeforeAnyVolumeFile) {
  RegisterSmall(1, 1, 1);
  Register(2, 2, "gone.wav");
  EXPECT_EQ(Link(), kLinkSourceMissing);
  EXPECT_TRUE(VolumeFiles().empty());
  EXPECT_TRUE(host_.volumes.empty());
  // The current file names the source that failed.
  EXPECT_EQ(host_.files, std::vector<std::string>{"gone.wav"});
}

// A link that fails or is cancelled anywhere in writing leaves no file of
// its own: every temporary is gone (so is the disk space it took), and the
// volumes of an earlier link are exactly as they were, or still absent.
TEST_F(QpkWriterTest, AFailedOrCancelledLinkLeavesTheEarlierVolumesAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void()> before;  // after the sources, before the link
    // Runs just before the volume file of that name is created.
    std::function<void(const std::string&)> on_volume;
    std::string cancel_while_copying;
    int32_t error;
    std::vector<int32_t> progress;
    std::string last_file;
  } cases[] = {
      {"a source of 0 bytes",
       [] { ASSERT_EQ(truncate("b.wav", 0), 0); },
       nullptr,
       "",
       kLinkNoMemory,
       {25},
       "b.wav"},
      {"a source that shrinks",
       nullptr,
       [](const std::string&) { ASSERT_EQ(truncate("b.wav", 99), 0); },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source that vanishes",
       nullptr,
       [](const std::string&) { ASSERT_EQ(unlink("b.wav"), 0); },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source that becomes a folder",
       nullptr,
       [](const std::string&) {
         unlink("b.wav");
         mkdir("b.wav", 0777);
       },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source of the second volume that vanishes",
       nullptr,
       [](const std::string& volume) {
         if (volume == "sndB.qpk") {
           ASSERT_EQ(unlink("d.wav"), 0);
         }
       },
       "",
       kLinkFileError,
       {25, 50, 75},
       "d.wav"},
      {"a folder in place of the second volume",
       [] { ASSERT_EQ(mkdir("sndB.qpk", 0777), 0); },
       nullptr,
       "",
       kLinkFileError,
       {25, 50, 75},
       "c.wav"},
      // The file in hand is finished; the link stops before the next one.
      {"a cancel during the second file",
       nullptr,
       nullptr,
       "b.wav",
       kLinkCancelled,
       {25, 50},
       "b.wav"},
      {"a cancel during the last file of the first volume",
       nullptr,
       nullptr,
       "c.wav",
       kLinkCancelled,
       {25, 50, 75},
       "c.wav"},
      {"a cancel during the very last file",
       nullptr,
       nullptr,
       "d.wav",
       kLinkCancelled,
       {25, 50, 75, 100},
       "d.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system("rm -rf ./*"), 0);
    registry_ = CQpkRegistry();
    host_ = RecordingHost();
    // The earlier link wrote volume A only; volume B does not exist yet.
    const std::string earlier_a = "the earlier volume A";
    folder_.Write("sndA.qpk", earlier_a);
    Source("a.wav", Content(10, 1));
    Source("b.wav", Content(100, 2));
    Source("c.wav", Content(300, 3));
    Source("d.wav", Content(20, 4));
    Register(1, 1, "a.wav");
    Register(1, 2, "b.wav");
    Register(1, 3, "c.wav");
    Register(2, 4, "d.wav");
    if (c.before) c.before();
    host_.on_volume = c.on_volume;
    host_.cancel_while_copying = c.cancel_while_copying;
    std::vector<std::string> expected_names = NonSourceNames();

    EXPECT_EQ(Link(), c.error);
    EXPECT_EQ(NonSourceNames(), expected_names);  // nothing added, nothing removed
    EXPECT_EQ(Volume('A'), earlier_a);
    EXPECT_EQ(host_.progress, c.progress);
    EXPECT_EQ(host_.files.back(), c.last_file);
  }
}

TEST_F(QpkWriterTest, ASuccessfulLinkReplacesTheEarlierVolumesAndLeavesOthersAlone) {
  folder_.Write("sndA.qpk", "the earlier volume A");
  folder_.Write("sndC.qpk", "a volume this link does not write");
  RegisterSmall(1, 1, 2);
  RegisterSmall(2, 3, 1);
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(Volume('A').size(), 256 * 4 + 16u);
  EXPECT_EQ(Volume('B').size(), 256 * 3 + 16u);
  EXPECT_EQ(Volume('C'), "a volume this link does not write");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"f1.wav", "f2.wav", "f3.wav", "sndA.qpk",
                                                     "sndB.qpk", "sndC.qpk"}));
}

// A link planted at a volume's name is replaced, never written through.
TEST_F(QpkWriterTest, AVolumeIsNeverWrittenThroughALinkPlantedAtItsName) {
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

TEST_F(QpkWriterTest, SourcesOnAnotherFileSystemGoThroughTheBuffer) {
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

// Small sources are read into the bytes written with the next header,
// larger ones copied from file to file (or through the buffer from another
// file system): around the size where one way gives way to the other, each
// entry's header, data and fill are where the pointer table says, on this
// file system and from another one.
TEST_F(QpkWriterTest, SourcesAroundTheReadThroughSizeLandWhereThePointersSay) {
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
    auto sector = [&](size_t k) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(volume.data()) + 3 * k;
      return static_cast<size_t>(p[0] | p[1] << 8 | p[2] << 16) * 256;
    };
    for (size_t i = 0; i < contents.size(); ++i) {
      const std::string name = folder + "s" + std::to_string(i) + ".wav";
      const size_t header = 16 + (name.size() + 1 + 15) / 16 * 16;
      const size_t at = sector(i + 1);
      const size_t end = sector(i + 2);
      ASSERT_LE(at + header + contents[i].size(), end) << i;
      EXPECT_EQ(volume.substr(at + 16, name.size() + 1), name + '\0') << i;
      EXPECT_TRUE(volume.substr(at + header, contents[i].size()) == contents[i]) << i;
      EXPECT_EQ(
          volume.substr(at + header + contents[i].size(), end - at - header - contents[i].size()),
          std::string(end - at - header - contents[i].size(), '\0'))
          << i;
      EXPECT_LT(end - at - header - contents[i].size(), 256u) << i;
    }
    // The footer follows the last entry's fill.
    EXPECT_EQ(volume.size(), sector(contents.size() + 1) + 16);
  }
  if (folders.size() > 1) std::system(("rm -rf '" + folders[1] + "'").c_str());
}

TEST_F(QpkWriterTest, SourceThatGrewIsStoredWithItsExaminedSize) {
  const std::string first = Content(100, 1);
  Source("a.wav", first);
  Register(1, 1, "a.wav");
  host_.on_volume = [&](const std::string&) { folder_.Write("a.wav", first + "more"); };
  ASSERT_EQ(Link(), kLinkOk);
  const std::string volume = Volume('A');
  ASSERT_EQ(volume.size(), 256 * 3 + 16u);
  EXPECT_EQ(volume.substr(512, 32 + 100 + 124),
            Header32(100, "a.wav") + first + std::string(124, '\0'));
}

// The limit stands for a full disk: writes beyond 4096 bytes fail (with
// EFBIG). The writer itself is tested here; the program's own handling of
// the limit is a test of the program.
TEST_F(QpkWriterTest, FullDiskFailsWithFileErrorAndGivesTheSpaceBack) {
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

TEST_F(QpkWriterTest, CancelIsTestedAlsoBeforeVolumesWithoutEntries) {
  // Only volume 1 holds a file; the cancel arrives while it is copied, so
  // only the test before the empty volume 2 can find it. Found, it keeps
  // the finished volume from being put in place.
  RegisterSmall(1, 1, 1);
  host_.cancel_while_copying = "f1.wav";
  EXPECT_EQ(Link(), kLinkCancelled);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"f1.wav"});
  EXPECT_EQ(host_.progress, std::vector<int32_t>{100});
}

TEST_F(QpkWriterTest, OversizedSourcesAndVolumesFailBeforeAnyWrite) {
  // Sparse files: only their sizes are looked at before the failure.
  const off_t kGiB = 1LL << 30;
  int fd = open("huge.wav", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4 * kGiB), 0);  // one byte beyond 32 bits
  close(fd);
  Register(1, 1, "huge.wav");
  EXPECT_EQ(Link(), kLinkFileError);
  EXPECT_EQ(host_.files, std::vector<std::string>{"huge.wav"});

  // Two sources below 4 GiB each, together beyond 24-bit sector numbers.
  registry_ = CQpkRegistry();
  fd = open("half.wav", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 2 * kGiB + 1), 0);
  close(fd);
  Register(1, 1, "half.wav");
  Register(1, 2, "half.wav");
  EXPECT_EQ(Link(), kLinkFileError);
  EXPECT_TRUE(VolumeFiles().empty());
}

}  // namespace
