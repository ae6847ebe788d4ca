#include "ui/script_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A dropped file is taken as a script by its name alone, as the open-file
// dialog lists them.
TEST(ScriptChoiceTest, AScriptIsNamedStarDotHed) {
  struct Case {
    const char* path;
    bool script;
  } cases[] = {
      {"C:\\p\\Dir.hed", true},
      {"C:\\p\\OTHER.HED", true},
      {"C:\\p\\a.Hed", true},
      {".hed", true},
      {"C:\\\x95\x5C.hed", true},  // 表.hed: its second byte is 0x5C
      {"C:\\p\\notes.txt", false},
      {"C:\\p\\Dir.hed.bak", false},
      {"C:\\p\\Dirhed", false},
      {"C:\\p\\Dir.he", false},
      {"hed", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsScriptName(c.path), c.script) << c.path;
}

}  // namespace
