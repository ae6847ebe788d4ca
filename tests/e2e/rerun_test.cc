// An unchanged rerun on any system: the volumes and the table that stand as
// the run would write them keep their bytes and their time. (Inodes, and the
// cases that change files, are in rerun_posix_test.cc.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;

TEST(PortableRerunTest, AnUnchangedRerunKeepsEveryVolumeAndTheTableAsTheyStand) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("sys")));
  for (uint32_t i = 1; i <= 2; ++i) {
    dir.Write("se/se00" + std::to_string(i) + ".wav",
              PcmWave(kStereo16, Synthesize(kStereo16, 4410, 220 + 30 * i, 0.3, i)));
  }
  dir.Write("sys/sys001.wav", PcmWave(kStereo16, Synthesize(kStereo16, 2205, 430, 0.3, 7)));
  dir.Write("Dir.hed",
            "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
            "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
  const std::vector<std::string> outputs = {"seWA.qpk", "seWB.qpk", "seWA.wai"};
  test_support::ProgramRun first = test_support::RunProgram({"Dir.hed"}, dir.path());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::vector<std::string> bytes;
  std::vector<uint64_t> times;
  for (const std::string& name : outputs) {
    bytes.push_back(dir.Read(name));
    times.push_back(test_support::ModificationFileTime(dir.Path(name)));
    ASSERT_FALSE(bytes.back().empty()) << name;
  }
  const std::vector<std::string> names = dir.Names();
  test_support::ProgramRun rerun = test_support::RunProgram({"--verbose", "Dir.hed"}, dir.path());
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  for (size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(dir.Read(outputs[i]), bytes[i]) << outputs[i];
    EXPECT_EQ(test_support::ModificationFileTime(dir.Path(outputs[i])), times[i]) << outputs[i];
  }
  EXPECT_NE(rerun.err.find("seWA.qpk: " + std::to_string(bytes[0].size()) + " bytes, current"),
            std::string::npos)
      << rerun.err;
  EXPECT_NE(rerun.err.find("table seWA.wai current"), std::string::npos) << rerun.err;
  EXPECT_EQ(dir.Names(), names);  // nothing left beside them
}

}  // namespace
