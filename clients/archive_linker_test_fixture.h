#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/archive_linker.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "ui/message_pump.h"

namespace {

using test_support::Notice;

// Each test works in a fresh current folder, with relative paths as the
// program uses them.
class ArchiveLinkerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window_.Create(3)); }

  // Writes `count` sources "f<link>.wav" of 100 bytes and registers them.
  void RegisterFiles(CArchiveLinker& linker, int32_t drive_index, int32_t first_link, int count) {
    for (int i = 0; i < count; ++i) {
      std::string name = "f" + std::to_string(first_link + i) + ".wav";
      folder_.Write(name, std::string(100, 'x'));
      ASSERT_TRUE(linker.Register(name.c_str(), first_link + i, drive_index));
    }
  }
  size_t FileSize(const std::string& name) { return folder_.Read(name).size(); }

  // What a link answered and printed; test failures inside it stay visible.
  struct LinkOutcome {
    StepResult result;
    std::string out;
    std::string err;
  };
  LinkOutcome CapturedLink(CArchiveLinker& linker) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LinkOutcome outcome;
    outcome.result = linker.Link();
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
  }

  test_support::TempFolder folder_;
  test_support::ScopedCurrentFolder current_{folder_.path()};
  COutputWindow window_;
};

}  // namespace
