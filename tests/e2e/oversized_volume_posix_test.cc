// A volume larger than the archive takes (its footer beyond the last sector
// 3 bytes can name): `--check` lists it for "wav" rows, whose sizes are
// known before anything is encoded, and a run refuses it before it writes
// anything. The sources are sparse files: their sizes are real, their
// bytes are never written or read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::Notice;
using test_support::ProgramRun;
using test_support::RunProgram;
using test_support::TempFolder;

constexpr uint64_t kLimit = 0xFFFFFFull * 256 + 16;  // 4294967056 bytes
constexpr uint64_t kSector = 256;

// A kind W source of `size` bytes: a 44-byte header whose data chunk runs
// to the end of the file, the rest left a hole.
void WriteSparseWave(const TempFolder& dir, const std::string& path, uint64_t size) {
  Format f;
  f.channels = 1;
  const std::string header =
      Riff(Chunk("fmt ", FormatBody(f))) + "data" + Le32(static_cast<uint32_t>(size - 44));
  ASSERT_EQ(header.size(), 44u);
  dir.Write(path, header);
  ASSERT_TRUE(test_support::ResizeFile(dir.Path(path), size));
}

// Every file and folder under `root` with its size and modification time,
// taken without reading a byte.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& at = "") {
  std::map<std::string, std::string> seen;
  for (const test_support::FolderEntry& entry : test_support::ListEntries(root + at)) {
    const std::string path = root + at + entry.name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    seen[at + entry.name] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) +
                            "." + std::to_string(st.st_mtim.tv_nsec);
    if (entry.is_folder) {
      std::map<std::string, std::string> inner = Snapshot(root, at + entry.name + "/");
      seen.insert(inner.begin(), inner.end());
    }
  }
  return seen;
}

const char* const kTooLarge = "の大きさが上限を超えます(";
const char* const kSpread = "一部の行を別のドライブ文字に分けてください";

// Volume A holds big1.wav (link 1) and big2.wav (link 2) of row a; row b
// puts sys001.wav (link 101) into volume B, so the link map takes two
// sectors. big1.wav takes 2 GiB with its header; big2.wav at kAtLimit
// fills volume A up to the limit exactly: pointer table (1 sector), link
// map (2), the two entries and the footer.
constexpr uint64_t kBig1 = (1ull << 31) - 32;
constexpr uint64_t kAtLimit = (0xFFFFFFull - 3 - 0x800000) * kSector - 32;

class OversizedVolumeTest : public ::testing::Test {
 protected:
  // The project with big2.wav of `big2` bytes; with `ogg_row`, an "ogg" row
  // (se\, link 201) on drive letter a too.
  void Lay(uint64_t big2, bool ogg_row) {
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("big")));
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("sys")));
    WriteSparseWave(dir_, "big/big1.wav", kBig1);
    WriteSparseWave(dir_, "big/big2.wav", big2);
    Format f;
    f.channels = 1;
    dir_.Write("sys/sys001.wav", PcmWave(f, std::string(200, '\0')));
    std::string script =
        "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"big\\\", \"wav\", 0, 0\r\n"
        "\"b\", 2, \"sys\\\", \"wav\", 0, 100\r\n";
    if (ogg_row) {
      ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se")));
      dir_.Write("se/se001.wav", PcmWave(f, std::string(200, '\0')));
      script += "\"a\", 3, \"se\\\", \"ogg\", 40, 200\r\n";
    }
    dir_.Write("Dir.hed", script);
  }

  TempFolder dir_;
};

TEST_F(OversizedVolumeTest, CheckListsAVolumeOfWavRowsBeyondTheLimit) {
  struct Case {
    const char* what;
    uint64_t big2;
    bool ogg_row;
    std::string problem;  // CP932; empty: none
  } cases[] = {
      {"exactly at the limit", kAtLimit, false, ""},
      {"one byte over", kAtLimit + 1, false,
       std::string("[seWA.qpk]") + kTooLarge + "4294967312バイト、上限4294967056バイト)。" +
           kSpread},
      // The Ogg file counts at its smallest (one sector with its header)
      // and the link map grows to three sectors: over by two sectors, at
      // least.
      {"at the limit with an ogg row beside", kAtLimit, true,
       std::string("[seWA.qpk]") + kTooLarge + "4294967568バイト以上、上限4294967056バイト)。" +
           kSpread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ClearFolder(dir_.path());
    Lay(c.big2, c.ogg_row);
    const std::map<std::string, std::string> before = Snapshot(dir_.path());
    ProgramRun run = RunProgram({"--check", dir_.Path("Dir.hed")});
    if (c.problem.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, platform::Cp932ToUtf8ForDisplay(c.problem) + "\n");
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
  EXPECT_EQ(kLimit + kSector, 4294967312u);
}

// The run checks and registers every file, then the link refuses the
// volume before it creates any: the one message, exit code 1, and nothing
// written but the project's lock, which every run leaves.
TEST_F(OversizedVolumeTest, ARunRefusesTheVolumeBeforeWritingAnything) {
  Lay(kAtLimit + 1, false);
  const std::map<std::string, std::string> before = Snapshot(dir_.path());
  ProgramRun run = RunProgram({dir_.Path("Dir.hed")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, Notice(std::string("[seWA.qpk]") + kTooLarge +
                            "4294967312バイト、上限4294967056バイト)。" + kSpread));
  std::map<std::string, std::string> after = Snapshot(dir_.path());
  ASSERT_EQ(after.count("sonBinder.lock"), 1u);
  after.erase("sonBinder.lock");
  EXPECT_EQ(after, before);
}

}  // namespace
