#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/category_job.h"
#include "platform/text_encoding.h"
#include "script/link_script.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::Notice;

inline std::string Wave(const Format& f, bool looped = false) {
  return PcmWave(f, Synthesize(f, 2205, 440, 0.2), looped ? &kLoop : nullptr);
}

// The log lines as standard output shows them.
inline std::string Lines(const std::vector<std::string>& cp932_lines) {
  std::string out;
  for (const std::string& line : cp932_lines) out += platform::Cp932ToUtf8ForDisplay(line) + "\n";
  return out;
}

// A run's objects in a fresh folder that is the current one.
class JobFixture : public testing::Test {
 protected:
  void SetUp() override { window_.Create(kExitClosed); }

  // Reads `rows` after the header of a link named `link_name` and prepares
  // the three clients as a run does.
  bool Prepare(const std::string& link_name, const std::string& rows) {
    dir_.Write("Dir.hed", "\"#SonBinder\" \"" + link_name + "\"\r\n" + rows);
    return script_.Load("Dir.hed") && encoder_.Init(script_) &&
           linker_.Init(script_.GetLinkName(), &window_) &&
           table_.Init(script_.GetLinkKind() == kLinkKindB, script_.GetLinkName());
  }
  void Folder(const std::string& name) {
    ASSERT_TRUE(test_support::CreateFolder(dir_.path() + name));
  }

  // Runs row `index` and collects what it printed and showed.
  StepResult RunRow(int index, std::string* out, std::string* err) {
    CCategoryJob job(linker_, encoder_, table_, *script_.GetEntry(index), window_,
                     script_.GetLinkKind());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    StepResult result = job.Run();
    *out = testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return result;
  }

  test_support::TempFolder dir_;
  test_support::ScopedCurrentFolder current_{dir_.path()};
  COutputWindow window_;
  CLinkScript script_;
  COggEncoder encoder_;
  CArchiveLinker linker_;
  CTableWriter table_;
};

}  // namespace
