// Volumes written by the real Packwright (through the program's linker
// client), read back, damaged at chosen bytes, and extracted by the
// inspector program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "clients/archive_linker.h"
#include "inspect/entry_data.h"
#include "inspect/qpk_volume_set.h"
#include "platform/file_system.h"
#include "testing/test_support.h"

namespace {

using test_support::TempFolder;

// `size` bytes that differ from file to file and from zero fill.
std::string Content(size_t size, int seed) {
  std::string out(size, '\0');
  // The values run from 1 to 251, so zero never occurs; seed 1 begins 2, 9, 16. The pattern
  // repeats after 251 bytes, not after 256, so data read one sector off would not match.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(1 + (i * 7 + seed) % 251);
  return out;
}

// No problems give "", which lets a test compare the whole report at once.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Takes a CP932 path, so a UTF-8 name outside ASCII must be converted first, as the extract test
// does.
uint64_t WriteTimeOf(const std::string& cp932_path) {
  platform::FileHandle f = platform::OpenFileForRead(cp932_path.c_str());
  uint64_t time = 0;
  EXPECT_TRUE(platform::GetFileWriteTime(f, &time)) << cp932_path;
  platform::CloseFile(f);
  return time;
}

// One registered source: where it is on disk (UTF-8), how it is registered
// (CP932), and what it holds.
struct Source {
  std::string disk;
  std::string registered;
  int32_t link;
  // Counts from 0: drive 0 becomes volume 1 (A) and drive 2 becomes volume 3 (C). Lookups in the
  // set therefore use drive + 1.
  int32_t drive;
  std::string bytes;
  std::string stored_name;  // CP932
};

// Volume A: two files named se1.wav from two folders (1000 bytes, then 224
// bytes, so that header and data fill exactly one sector); volume C: a file
// in the folder 表 (whose second byte is 0x5C) and a 1-byte file. Link
// numbers 2, 3, 4 and 10, with holes.
class QpkVolumeTest : public ::testing::Test {
 protected:
  // Writes the sources, links them into setWA.qpk and setWC.qpk, and keeps both images in memory,
  // so that tests can damage copies and start again from intact bytes.
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(mkdir(folder_.Path("a").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(folder_.Path("b").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(folder_.Path(u8"表").c_str(), 0777), 0);
    // Names on disk are UTF-8, hence the u8 literals. The plain literals are handed to the linker
    // and compared with stored names, so the execution character set has to be CP932.
    sources_ = {
        {"a/se1.wav", "a\\se1.wav", 4, 0, Content(1000, 1), "se1.wav"},
        {"b/se1.wav", "b\\se1.wav", 10, 0, Content(224, 2), "se1.wav"},
        {u8"表/名前.wav", "表\\名前.wav", 2, 2, Content(300, 3), "名前.wav"},
        {"x.bin", "x.bin", 3, 2, "!", "x.bin"},
    };
    for (const Source& s : sources_) folder_.Write(s.disk, s.bytes);
    // One source with a time of its own, to the 100 ns.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1577836800, 500000000}};
    // UTIME_OMIT leaves the access time alone; the second element sets the write time, whose half
    // second would expose a time cut to whole seconds.
    ASSERT_EQ(utimensat(AT_FDCWD, folder_.Path("x.bin").c_str(), times, 0), 0);

    CArchiveLinker linker;
    ASSERT_TRUE(linker.Init("setWA.qpk", nullptr));
    for (const Source& s : sources_) {
      ASSERT_TRUE(linker.Register(s.registered.c_str(), s.link, s.drive)) << s.disk;
    }
    ASSERT_EQ(linker.Link(), StepResult::kDone);
    volume_a_ = folder_.Read("setWA.qpk");
    volume_c_ = folder_.Read("setWC.qpk");
    // The offsets used below rest on this layout: pointer table at 0, link map at 256, entry 1 at
    // 512 (32 + 1000 bytes, 5 sectors), entry 2 at 1792 (32 + 224 bytes, 1 sector), and the
    // 16-byte footer at 2048.
    ASSERT_EQ(volume_a_.size(), 2064u);
  }

  // Expects true even for damaged volumes: damage is reported through the returned lines, not by a
  // refusal to open the set.
  std::vector<std::string> Open(QpkVolumeSet* set) {
    std::vector<std::string> problems;
    EXPECT_TRUE(OpenQpkVolumeSet("setWA.qpk", set, &problems));
    return problems;
  }

  TempFolder folder_;
  // Must be declared after folder_, whose path it needs when it is constructed. The linker and the
  // tests use relative volume names, which depend on this current folder.
  test_support::ScopedCurrentFolder current_{folder_.path()};
  std::vector<Source> sources_;
  std::string volume_a_;
  std::string volume_c_;
};

// Only setWA.qpk is named, so volume C has to be found as its sibling. Volume B does not exist,
// and the gap must neither end the search nor count as a problem.
TEST_F(QpkVolumeTest, WrittenSetReadsBackEntryForEntryWithItsBytesAndTimes) {
  QpkVolumeSet set;
  EXPECT_EQ(Joined(Open(&set)), "");
  ASSERT_EQ(set.volumes.size(), 2u);
  EXPECT_EQ(set.volumes[0].volume, 1);
  EXPECT_EQ(set.volumes[1].volume, 3);
  EXPECT_EQ(set.volumes[1].path, "setWC.qpk");
  EXPECT_EQ(set.highest_link, 10);
  // An entry that is missing would just never match in the loop, so the matches are counted and
  // compared with the number of sources.
  size_t found = 0;
  for (const Source& s : sources_) {
    QpkVolumeFile* v = set.FindVolume(s.drive + 1);
    ASSERT_NE(v, nullptr) << s.disk;
    for (const QpkStoredEntry& e : v->entries) {
      if (e.link != s.link) continue;
      ++found;
      EXPECT_TRUE(e.readable);
      EXPECT_EQ(e.name, s.stored_name);
      EXPECT_EQ(e.write_time, WriteTimeOf(s.registered));
      std::string data;
      // The data may arrive in several pieces, so they are joined before comparing.
      EXPECT_TRUE(ForEachDataPiece(*v, e, [&](const unsigned char* bytes, uint32_t size) {
        data.append(reinterpret_cast<const char*>(bytes), size);
        return true;
      }));
      EXPECT_EQ(data, s.bytes) << s.disk;
    }
  }
  EXPECT_EQ(found, sources_.size());
  EXPECT_EQ(set.volumes[0].entries[1].Sector(), 7u);  // behind 5 sectors of entry 1
}

// Pointers take three bytes, low byte first: byte 9 starts pointer 3, and 9 there means 9 * 256 =
// 2304. Link map records take three bytes as well, a volume and a two-byte index, so link 5 is at
// 256 + 3 * 4 = 268 and link 10 at 283, with its index at 284.
TEST_F(QpkVolumeTest, DamageAtChosenBytesIsFoundAndNamedWithItsOffset) {
  const std::string ln = "\x01";
  const struct {
    const char* label;
    // Both volumes carry the link map. Damage to one copy is found as a difference between them;
    // damage to both keeps them equal, so that the record itself is what gets reported.
    const char* volumes;  // which volumes get the damage: "A", "C" or "AC"
    size_t at;
    // Values with a zero byte need the constructor that takes a length, as a plain literal would
    // end at the zero. The sizes are low byte first: "\x14\x05" is 1300, which with the 32-byte
    // header exceeds the entry's 1280 bytes.
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"footer magic", "A", 2048, "X", "setWA.qpk: byte 2048: the last 16 bytes are no footer"},
      {"footer version", "A", 2050, "\x02", "byte 2050: the footer's version is 2, not 1"},
      {"footer length", "A", 2052, "\x11", "byte 2052: the footer's length is 17, not 16"},
      {"footer volume", "A", 2056, "\x02", "the footer says volume 2 (B), the file name says A"},
      {"footer volume out of range", "A", 2056, "\x1B", "footer's volume number is 27"},
      {"footer count", "A", 2057, "\x03", "pointer 4 (the footer) names byte 0, but the footer"},
      {"footer fill", "A", 2060, "\x01", "byte 2060: the footer's last five bytes are not zero"},
      {"pointer 0", "A", 0, "\x02", "setWA.qpk: byte 0: pointer 0 names sector 2"},
      {"pointer table fill", "A", 20, ln, "byte 20: the pointer table's fill is not zero"},
      {"pointer backwards", "A", 6, "\x01",
       "byte 6: pointer 2 names sector 1, which is not behind"},
      {"pointer to the footer", "A", 9, "\x09",
       "byte 9: pointer 3 (the footer) names byte 2304, but the footer is at byte 2048"},
      {"header size", "A", 512, "\x21", "byte 512: entry 1's header size is 33"},
      {"data size too large", "A", 516, std::string("\x14\x05", 2),
       "byte 516: entry 1's 1300 data bytes reach past its sectors"},
      {"data size too small", "A", 516, std::string("\xBC\x02", 2),
       "entry 1 takes 768 bytes by its sizes but 1280 by the pointer table"},
      {"name without its zero", "A", 528, std::string(16, 'x'),
       "byte 528: entry 1's name has no zero byte in its 16-byte area"},
      {"name area fill", "A", 537, "x",
       "byte 537: entry 1's name area is not zero behind the name"},
      {"entry fill", "A", 1600, ln, "byte 1600: entry 1's fill is not zero"},
      {"maps differ", "A", 259, ln,
       "setWC.qpk: byte 259: the link map differs from that of setWA.qpk (the record of link 2)"},
      {"missing volume", "AC", 268, std::string("\x02\x01\x00", 3),
       "link 5 is in volume B (setWB.qpk), which is missing"},
      {"index beyond the volume", "AC", 284, "\x03",
       "link 10 names entry 3 of setWA.qpk, which holds 2"},
      {"entry named by nothing", "AC", 284, "\x03", "entry 2 (se1.wav) is named by no link number"},
      {"two links, one entry", "AC", 268, std::string("\x01\x01\x00", 3),
       "links 4 and 5 both name entry 1 of setWA.qpk"},
      {"no volume 27", "AC", 268, std::string("\x1B\x01\x00", 3),
       "the record of link 5 is volume 27, entry 1"},
      {"link map fill", "AC", 511, ln, "byte 511: the link map's fill is not zero"},
  };
  for (const auto& c : cases) {
    // Fresh copies for each row, and both files are written again below, so damage does not carry
    // over from the row before.
    std::string a = volume_a_;
    std::string cc = volume_c_;
    if (std::string(c.volumes).find('A') != std::string::npos)
      a.replace(c.at, c.bytes.size(), c.bytes);
    if (std::string(c.volumes).find('C') != std::string::npos)
      cc.replace(c.at, c.bytes.size(), c.bytes);
    folder_.Write("setWA.qpk", a);
    folder_.Write("setWC.qpk", cc);
    QpkVolumeSet set;
    const std::string problems = Joined(Open(&set));
    // Looks for one line among possibly several, because one change can break more than one rule:
    // index 3 for link 10 points beyond the volume and also leaves entry 2 without a link number.
    EXPECT_NE(problems.find(c.expected), std::string::npos)
        << c.label << ", expected: " << c.expected << "\nfound:\n"
        << problems;
  }
}

// The footer is looked for in the last 16 bytes, so a file cut to 2000 bytes is reported at byte
// 1984, and four appended bytes shift the search away from the real footer.
TEST_F(QpkVolumeTest, CutExtendedEmptyOrMissingVolumesAreReported) {
  const struct {
    const char* label;
    std::string a;
    bool keep_c;
    const char* expected;
  } cases[] = {
      {"cut short", volume_a_.substr(0, 2000), true, "byte 1984: the last 16 bytes are no footer"},
      {"bytes appended", volume_a_ + "more", true, "the last 16 bytes are no footer"},
      {"empty", "", true, "byte 0: the file is 0 bytes long, too short for the 16-byte footer"},
      {"volume C gone", volume_a_, false, "link 2 is in volume C (setWC.qpk), which is missing"},
  };
  for (const auto& c : cases) {
    folder_.Write("setWA.qpk", c.a);
    // Volume C is not written again, so the row that removes it has to stay last.
    if (!c.keep_c) std::remove(folder_.Path("setWC.qpk").c_str());
    QpkVolumeSet set;
    const std::string problems = Joined(Open(&set));
    EXPECT_NE(problems.find(c.expected), std::string::npos) << c.label << ":\n" << problems;
  }
  std::vector<std::string> problems;
  QpkVolumeSet set;
  // setWA.qpk is still there, but the volume that was named must itself open; a sibling does not
  // stand in for it.
  EXPECT_FALSE(OpenQpkVolumeSet("setWB.qpk", &set, &problems));
  EXPECT_NE(Joined(problems).find("setWB.qpk: cannot be opened"), std::string::npos);
}

// Calls the reader directly on the first n bytes, from 0 to 2063. Even the longest cut lacks the
// footer's last byte, so at least one problem is due each time.
TEST_F(QpkVolumeTest, EveryCutOfAVolumeIsRefusedWithoutReadingOutsideIt) {
  for (size_t n = 0; n < volume_a_.size(); ++n) {
    QpkVolumeFile v;
    v.display = "v";
    v.source = std::make_unique<MemoryByteSource>(volume_a_.data(), n);
    std::vector<std::string> problems;
    ReadQpkVolume(&v, &problems);
    EXPECT_FALSE(problems.empty()) << n;
  }
}

// The map lies between sector 1 and the first entry: 1279 sectors * 256 = 327424 bytes. Link
// number 65535 needs 65535 * 3 = 196605 bytes, which is 196608 in whole sectors.
TEST(QpkVolumeReaderTest, LinkMapLargerThanLinkNumber65535NeedsIsNotRead) {
  // One entry at sector 1280: the link map would take 327424 bytes.
  std::string image(1281 * 256 + 16, '\0');
  // Pointer 0 names sector 1 for the link map. The bytes from 3 on make pointer 1 0x0500 = 1280,
  // the entry, and those from 6 on make pointer 2 0x0501 = 1281, the footer.
  image[0] = 1;
  image[3] = 0x00;
  image[4] = 0x05;
  image[6] = 0x01;
  image[7] = 0x05;
  // The footer says volume 1 with one entry. Its last five bytes stay zero from the fill above, as
  // the format wants.
  image.replace(1281 * 256, 11, std::string("NL\x01\x00\x10\x00\x00\x00\x01\x01\x00", 11));
  QpkVolumeFile v;
  v.display = "big.qpk";
  v.source = std::make_unique<MemoryByteSource>(image.data(), image.size());
  std::vector<std::string> problems;
  EXPECT_FALSE(ReadQpkVolume(&v, &problems));
  EXPECT_EQ(Joined(problems),
            "big.qpk: byte 3: pointer 1 names sector 1280: the link map would take 327424 bytes, "
            "more than the 196608 of link number 65535\n");
  // The size has to be refused before the map is read, not after.
  EXPECT_TRUE(v.link_map.empty());
}

// Both se1.wav entries land in one folder, so the second becomes "se1 (2).wav". Link 4 comes first
// in the volume and keeps the plain name.
TEST_F(QpkVolumeTest, ExtractWritesEveryEntryWithItsTimeAndNumbersRepeatedNames) {
  const std::string program = test_support::BinFolder() + "sonbinder-inspect";
  test_support::ProgramRun run =
      test_support::RunProgram({"extract", "setWA.qpk", "-o", "out"}, folder_.path(), program);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const struct {
    const char* file;
    size_t source;
  } expected[] = {
      {"out/se1.wav", 0}, {"out/se1 (2).wav", 1}, {u8"out/名前.wav", 2}, {"out/x.bin", 3}};
  for (const auto& e : expected) {
    const Source& s = sources_[e.source];
    EXPECT_EQ(folder_.Read(e.file), s.bytes) << e.file;
    std::string cp932;
    // e.file is UTF-8, while WriteTimeOf opens CP932 paths.
    ASSERT_TRUE(platform::SystemTextToCp932(e.file, &cp932));
    EXPECT_EQ(WriteTimeOf(cp932), WriteTimeOf(s.registered)) << e.file;
  }
  // 1000 + 224 + 300 + 1 = 1525 bytes.
  EXPECT_NE(run.out.find("4 files, 1525 bytes written into out"), std::string::npos) << run.out;

  // Some link numbers only; a range holding none of them is an error.
  run = test_support::RunProgram({"extract", "setWC.qpk", "-o", "some", "--link", "3-9"},
                                 folder_.path(), program);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(folder_.Read("some/x.bin"), "!");
  // Link 4 is in volume A although setWC.qpk was named: the range selects from the whole set. With
  // the one byte of link 3 this makes the 1001 bytes below.
  EXPECT_EQ(folder_.Read("some/se1.wav"), sources_[0].bytes);  // link 4
  EXPECT_EQ(folder_.Read("some/se1 (2).wav"), "");             // link 10
  EXPECT_NE(run.out.find("2 files, 1001 bytes"), std::string::npos) << run.out;
  run = test_support::RunProgram({"extract", "setWA.qpk", "-o", "none", "--link", "5"},
                                 folder_.path(), program);
  // Link 5 is one of the holes in the numbering.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("no link number from 5 to 5 is in the set"), std::string::npos);
}

// Extracted files are new files: a link standing at an entry's name in the
// target folder (dangling or not) is never written through, a file from
// before is never replaced; the entry takes the next number instead.
TEST_F(QpkVolumeTest, ExtractCreatesNewFilesOnlyAndNeverWritesThroughALink) {
  ASSERT_EQ(mkdir(folder_.Path("out").c_str(), 0777), 0);
  folder_.Write("outside", "not the inspector's");
  ASSERT_EQ(symlink("../outside", folder_.Path("out/se1.wav").c_str()), 0);
  // This link dangles: opening it for writing in the ordinary way would create "gone", so testing
  // whether the target exists would not be enough.
  ASSERT_EQ(symlink("../gone", folder_.Path("out/x.bin").c_str()), 0);
  folder_.Write("out/se1 (2).wav", "from before");
  test_support::ProgramRun run =
      test_support::RunProgram({"extract", "setWA.qpk", "-o", "out"}, folder_.path(),
                               test_support::BinFolder() + "sonbinder-inspect");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(folder_.Read("outside"), "not the inspector's");
  EXPECT_FALSE(test_support::Exists(folder_.Path("gone")));
  EXPECT_EQ(folder_.Read("out/se1 (2).wav"), "from before");
  // The plain name is held by the link and (2) by the older file, so the two entries move on to
  // (3) and (4).
  EXPECT_EQ(folder_.Read("out/se1 (3).wav"), sources_[0].bytes);
  EXPECT_EQ(folder_.Read("out/se1 (4).wav"), sources_[1].bytes);
  EXPECT_EQ(folder_.Read("out/x (2).bin"), sources_[3].bytes);
  EXPECT_NE(run.out.find("out/se1 (3).wav"), std::string::npos) << run.out;
}

TEST_F(QpkVolumeTest, NamesThatWouldLeaveTheTargetFolderAreRefused) {
  // A path registered with '/' keeps it in its stored name: "../x.bin".
  folder_.Write("up.bin", "u");
  // The folder d must exist, or the system could not resolve "d/../up.bin" when the linker opens
  // the source.
  ASSERT_EQ(mkdir(folder_.Path("d").c_str(), 0777), 0);
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("upWA.qpk", nullptr));
  ASSERT_TRUE(linker.Register("d/../up.bin", 1, 0));
  ASSERT_TRUE(linker.Register("x.bin", 2, 0));
  ASSERT_EQ(linker.Link(), StepResult::kDone);
  test_support::ProgramRun run =
      test_support::RunProgram({"extract", "upWA.qpk", "-o", "t/"}, folder_.path(),
                               test_support::BinFolder() + "sonbinder-inspect");
  // One refused name makes the run fail, yet the other entry must still be written, as the check
  // of t/x.bin shows.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("entry 1 (link 1): the stored name \"d/../up.bin\" would leave the target "
                         "folder; not extracted"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder_.Read("t/x.bin"), "!");
  EXPECT_EQ(folder_.Read("up.bin"), "u");
}

// In a terminal, a message of the link script's reader is shown without
// waiting for a key, as the program would wait.
TEST_F(QpkVolumeTest, ScriptMessagesInATerminalWaitForNoKey) {
  const std::string program = test_support::BinFolder() + "sonbinder-inspect";
  int terminal = -1;
  // The child gets the new terminal as its standard input, output and error, so the inspector sees
  // a console where a key could be awaited. It inherits the current folder and thus finds
  // setWA.qpk.
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), program.c_str(), "verify", "--script", "none.hed", "setWA.qpk",
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers copied from the test process, and
    // 127 cannot be taken for the expected status 1.
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    struct pollfd p = {terminal, POLLIN, 0};
    // Ten seconds without output or hang-up count as waiting for a key. The child is then killed,
    // or waitpid below would block.
    if (poll(&p, 1, 10000) <= 0) {
      kill(child, SIGKILL);
      ADD_FAILURE() << "the inspector waits:\n" << out;
      break;
    }
    ssize_t n = read(terminal, buffer, sizeof(buffer));
    // On Linux, reading a terminal whose other side is closed fails with an error instead of
    // giving 0, so both mean that the child is done.
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that was killed after the timeout did not exit by itself and stops the test here,
  // before its status is read.
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_NE(out.find("none.hed: cannot be read as a link script"), std::string::npos) << out;
}

}  // namespace
