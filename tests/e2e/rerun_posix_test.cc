// Reruns of the built program: what would come out the same is not written
// again. A volume or table that stands as the run would write it keeps its
// bytes, its time and its file (inode); one of a changed row, or one that is
// cut or damaged, is written again and comes out as a run from scratch
// writes it; --rebuild writes everything.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::ProgramRun;
using test_support::RunProgram;

std::string Tone(uint32_t frames, uint32_t seed) {
  return PcmWave(kStereo16, Synthesize(kStereo16, frames, 220 + 30 * seed, 0.3, seed));
}

struct Identity {
  ino_t inode = 0;
  int64_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const Identity& o) const {
    return inode == o.inode && seconds == o.seconds && nanoseconds == o.nanoseconds;
  }
};

const char* const kOutputs[] = {"seWA.qpk", "seWB.qpk", "seWA.wai"};

// The byte where a volume's first entry begins: its pointer 1.
size_t FirstEntry(const std::string& volume) {
  const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(volume[i])); };
  return (byte(3) | byte(4) << 8 | byte(5) << 16) * 256;
}

// A project with an "ogg" row (se\, volume A) and a "wav" row (sys\,
// volume B).
class RerunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se")));
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("sys")));
    for (uint32_t i = 1; i <= 3; ++i) dir_.Write("se/se00" + std::to_string(i) + ".wav", Tone(4410, i));
    dir_.Write("sys/sys001.wav", Tone(4410, 7));
    dir_.Write("sys/sys002.wav", Tone(2205, 8));
    dir_.Write("Dir.hed",
               "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
               "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
  }
  ProgramRun Run(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = options;
    args.push_back("--verbose");
    args.push_back("Dir.hed");
    ProgramRun run = RunProgram(args, dir_.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run;
  }
  Identity IdentityOf(const std::string& name) {
    Identity id;
    struct stat st;
    if (stat(dir_.Path(name).c_str(), &st) == 0) {
      id.inode = st.st_ino;
      id.seconds = st.st_mtim.tv_sec;
      id.nanoseconds = st.st_mtim.tv_nsec;
    }
    return id;
  }
  std::map<std::string, Identity> Identities() {
    std::map<std::string, Identity> ids;
    for (const char* name : kOutputs) ids[name] = IdentityOf(name);
    return ids;
  }
  std::map<std::string, std::string> Bytes() {
    std::map<std::string, std::string> bytes;
    for (const char* name : kOutputs) bytes[name] = dir_.Read(name);
    return bytes;
  }
  // What a run from scratch writes from the sources and Ogg files as they
  // stand: the volumes and the table removed, then a run.
  std::map<std::string, std::string> FromScratch() {
    for (const char* name : kOutputs) test_support::RemovePlainFile(dir_.Path(name));
    Run();
    return Bytes();
  }

  test_support::TempFolder dir_;
};

TEST_F(RerunTest, AnUnchangedRerunLeavesEveryVolumeAndTheTableUntouched) {
  Run();
  const std::map<std::string, Identity> ids = Identities();
  const std::map<std::string, std::string> bytes = Bytes();
  const Identity timetable = IdentityOf("se/ogg/timetable.dat");
  const std::string timetable_bytes = dir_.Read("se/ogg/timetable.dat");
  const ProgramRun rerun = Run();
  EXPECT_EQ(Identities(), ids);
  EXPECT_EQ(Bytes(), bytes);
  // So is the timetable, whose records did not change.
  EXPECT_TRUE(IdentityOf("se/ogg/timetable.dat") == timetable);
  EXPECT_EQ(dir_.Read("se/ogg/timetable.dat"), timetable_bytes);
  EXPECT_NE(rerun.err.find("  volume seWA.qpk: " + std::to_string(bytes.at("seWA.qpk").size()) +
                           " bytes, current\n"),
            std::string::npos)
      << rerun.err;
  EXPECT_NE(rerun.err.find("bytes, current\n  table seWA.wai current\n"), std::string::npos)
      << rerun.err;
  // The log is that of any run.
  EXPECT_NE(rerun.out.find("Link"), std::string::npos);
}

// A changed file in one row: that row's volume is written, the other and
// the table stand, and what stands is what a run from scratch writes.
TEST_F(RerunTest, OneChangedFileRewritesTheVolumeOfItsRowOnly) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    const char* written;  // the volume written again
  } cases[] = {
      {"a file of the wav row", "sys/sys002.wav", Tone(2205, 9), "seWB.qpk"},
      {"a file of the ogg row", "se/se002.wav", Tone(4410, 12), "seWA.qpk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ClearFolder(dir_.path());
    SetUp();
    Run();
    const std::map<std::string, Identity> ids = Identities();
    const std::map<std::string, std::string> bytes = Bytes();
    dir_.Write(c.file, c.bytes);
    const ProgramRun rerun = Run();
    for (const char* name : kOutputs) {
      if (name == std::string(c.written)) {
        EXPECT_FALSE(IdentityOf(name) == ids.at(name)) << name;
        EXPECT_NE(dir_.Read(name), bytes.at(name)) << name;
      } else {
        EXPECT_TRUE(IdentityOf(name) == ids.at(name)) << name;
      }
    }
    EXPECT_NE(rerun.err.find(std::string(c.written) + ": "), std::string::npos);
    const std::map<std::string, std::string> after = Bytes();
    EXPECT_EQ(FromScratch(), after);
  }
}

// A standing volume that is not what the link would write (cut, damaged in
// its tables, of another layout) is written again, as from scratch; the
// other volume stands untouched.
TEST_F(RerunTest, ACutOrDamagedStandingVolumeIsWrittenAgain) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& a, const std::string& b)> damage;
  } cases[] = {
      {"cut by its footer", [](const std::string& a, const std::string&) {
         return a.substr(0, a.size() - 16);
       }},
      {"cut by one byte", [](const std::string& a, const std::string&) {
         return a.substr(0, a.size() - 1);
       }},
      {"a byte of the pointer table", [](std::string a, const std::string&) {
         a[3] ^= 1;
         return a;
       }},
      {"a byte of the link map", [](std::string a, const std::string&) {
         a[256] ^= 0x40;
         return a;
       }},
      {"a byte of an entry's name", [](std::string a, const std::string&) {
         a[FirstEntry(a) + 16] ^= 0x20;
         return a;
       }},
      {"a byte of an entry's time", [](std::string a, const std::string&) {
         a[FirstEntry(a) + 8] ^= 1;
         return a;
       }},
      {"a byte of the footer", [](std::string a, const std::string&) {
         a[a.size() - 8] ^= 3;
         return a;
       }},
      {"another volume's layout", [](const std::string&, const std::string& b) { return b; }},
      {"empty", [](const std::string&, const std::string&) { return std::string(); }},
  };
  Run();
  const std::map<std::string, std::string> good = Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("seWA.qpk", c.damage(good.at("seWA.qpk"), good.at("seWB.qpk")));
    const Identity damaged = IdentityOf("seWA.qpk");
    const Identity b = IdentityOf("seWB.qpk");
    const ProgramRun rerun = Run();
    EXPECT_EQ(dir_.Read("seWA.qpk"), good.at("seWA.qpk"));
    EXPECT_FALSE(IdentityOf("seWA.qpk") == damaged);
    EXPECT_TRUE(IdentityOf("seWB.qpk") == b);
    EXPECT_NE(rerun.err.find(" bytes, written\n  volume seWB.qpk"), std::string::npos)
        << rerun.err;
  }
}

TEST_F(RerunTest, RebuildEncodesAndWritesEverythingAgain) {
  Run();
  const std::map<std::string, Identity> ids = Identities();
  const Identity ogg = IdentityOf("se/ogg/se001.ogg");
  const ProgramRun rebuilt = Run({"--rebuild"});
  for (const char* name : kOutputs) EXPECT_FALSE(IdentityOf(name) == ids.at(name)) << name;
  EXPECT_FALSE(IdentityOf("se/ogg/se001.ogg") == ogg);
  EXPECT_NE(rebuilt.err.find("row se\\ (ogg): 3 checked, 3 encoded, 0 current, 3 stored\n"),
            std::string::npos)
      << rebuilt.err;
  EXPECT_EQ(rebuilt.err.find(", current\n"), std::string::npos) << rebuilt.err;
  EXPECT_NE(rebuilt.err.find("table seWA.wai written\n"), std::string::npos) << rebuilt.err;
  // What --rebuild leaves stands current for the next run.
  const std::map<std::string, Identity> after = Identities();
  Run();
  EXPECT_EQ(Identities(), after);
}

}  // namespace
