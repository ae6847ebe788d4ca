#include "platform/source_date_epoch.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_system.h"

namespace {

TEST(SourceDateEpochTest, TextIsAPlainDecimalNumberOfSeconds) {
  struct Case {
    const char* text;
    bool taken;
    uint64_t seconds;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"1700000000", true, 1700000000u},
      {"4294967296", true, 4294967296u},
      {"007", true, 7},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", true, UINT64_MAX},  // beyond 64 bits: the largest
      {"99999999999999999999999", true, UINT64_MAX},
      {nullptr, false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"12 ", false, 0},
      {" 12", false, 0},
      {"1e9", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    uint64_t seconds = 12345;
    EXPECT_EQ(platform::ParseSourceDateEpoch(c.text, &seconds), c.taken);
    if (c.taken) {
      EXPECT_EQ(seconds, c.seconds);
    }
  }
}

constexpr uint64_t FileTimeOfSeconds(uint64_t seconds) {
  return platform::kUnixEpochAsFileTime + seconds * platform::kFileTimeTicksPerSecond;
}

class ClampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::MakeTemporaryFolder();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    test_support::UnsetEnv("SOURCE_DATE_EPOCH");
    test_support::RemoveTree(dir_);
  }
  // Writes the file `name`, gives it the time `seconds` (since 1970) and
  // 0.25 s, and clamps it: through the handle it was written with, before
  // it is closed, or through its path once it is. Answers the clamp's
  // answer and the time the file has afterwards.
  bool WriteAndClamp(const std::string& name, int64_t seconds, bool by_path, uint64_t* after) {
    const std::string path = dir_ + name;
    const uint64_t written = FileTimeOfSeconds(static_cast<uint64_t>(seconds)) + 2500000;
    platform::FileHandle file = platform::CreateFileForWrite(path.c_str());
    EXPECT_NE(file, platform::kInvalidFile);
    EXPECT_TRUE(platform::WriteFile(file, "data", 4));
    EXPECT_TRUE(platform::SetFileWriteTime(file, written));
    bool clamped = by_path || platform::ClampFileWriteTime(file);
    platform::CloseFile(file);
    if (by_path) clamped = platform::ClampPathWriteTime(path.c_str());
    *after = test_support::ModificationFileTime(path);
    return clamped;
  }

  std::string dir_;
};

// A file later than SOURCE_DATE_EPOCH gets exactly that time; one that is
// not later keeps its own; without the variable, or with a value that is
// not a number, nothing changes.
TEST_F(ClampTest, OnlyATimeLaterThanTheEpochIsClamped) {
  struct Case {
    const char* epoch;  // null: unset
    int64_t written;    // seconds, plus 0.25 s
    uint64_t after;
  };
  const Case cases[] = {
      {"1700000000", 1800000000, FileTimeOfSeconds(1700000000)},
      {"1700000000", 1700000000, FileTimeOfSeconds(1700000000)},  // 0.25 s later
      {"1700000000", 1600000000, FileTimeOfSeconds(1600000000) + 2500000},
      {"1700000000", 1699999999, FileTimeOfSeconds(1699999999) + 2500000},
      {"99999999999999999999", 1800000000, FileTimeOfSeconds(1800000000) + 2500000},
      {nullptr, 1800000000, FileTimeOfSeconds(1800000000) + 2500000},
      {"", 1800000000, FileTimeOfSeconds(1800000000) + 2500000},
      {"soon", 1800000000, FileTimeOfSeconds(1800000000) + 2500000},
  };
  for (bool by_path : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(by_path ? "by path, " : "by handle, ") +
                   (c.epoch == nullptr ? "unset" : c.epoch) + ", " + std::to_string(c.written));
      if (c.epoch == nullptr) {
        test_support::UnsetEnv("SOURCE_DATE_EPOCH");
      } else {
        test_support::SetEnv("SOURCE_DATE_EPOCH", c.epoch);
      }
      uint64_t after = 0;
      EXPECT_TRUE(WriteAndClamp("f.bin", c.written, by_path, &after));
      EXPECT_EQ(after, c.after);
    }
  }
}

TEST_F(ClampTest, AFileThatIsNotThereCannotBeClampedButNeedsNoClampWithoutTheVariable) {
  const std::string missing = dir_ + "missing.bin";
  test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
  EXPECT_FALSE(platform::ClampPathWriteTime(missing.c_str()));
  EXPECT_FALSE(platform::ClampFileWriteTime(platform::kInvalidFile));
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");
  EXPECT_TRUE(platform::ClampPathWriteTime(missing.c_str()));
}

}  // namespace
