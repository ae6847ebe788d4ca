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

  // What one row of a fresh run did.
  struct RowRun {
    StepResult result = StepResult::kFailed;
    std::string out;                      // standard output: the log lines
    std::string err;                      // standard error: the messages
    std::vector<std::string> ogg_folder;  // the names in se/ogg afterwards
  };
  // Runs the one row `row` of a script for the link `link_name` over
  // `files` (name in se/, bytes), in a folder of its own with clients of
  // its own, on `jobs` encoding threads. The fixture's folder is the
  // current one again afterwards.
  RowRun RunFreshRow(const std::string& link_name, const std::string& row,
                     const std::vector<std::pair<std::string, std::string>>& files, int jobs = 1) {
    RowRun run;
    test_support::TempFolder case_dir;
    EXPECT_TRUE(test_support::SetWorkingFolder(case_dir.path()));
    EXPECT_TRUE(test_support::CreateFolder("se"));
    for (const auto& file : files) case_dir.Write("se/" + file.first, file.second);
    case_dir.Write("Dir.hed", "\"#SonBinder\" \"" + link_name + "\"\r\n" + row);
    {
      CLinkScript script;
      COggEncoder encoder;
      CArchiveLinker linker;
      CTableWriter table;
      const bool ready = script.Load("Dir.hed") && encoder.Init(script) &&
                         linker.Init(script.GetLinkName(), &window_) &&
                         table.Init(script.GetLinkKind() == kLinkKindB, script.GetLinkName());
      EXPECT_TRUE(ready);
      if (ready) {
        CCategoryJob job(linker, encoder, table, *script.GetEntry(0), window_, script.GetLinkKind(),
                         jobs);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run.result = job.Run();
        run.out = testing::internal::GetCapturedStdout();
        run.err = testing::internal::GetCapturedStderr();
      }
    }
    if (test_support::PathExists("se/ogg")) run.ogg_folder = case_dir.Names("se/ogg");
    EXPECT_TRUE(test_support::SetWorkingFolder(dir_.path()));
    return run;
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
