#include "clients/table_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "component_export.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "testing/test_support.h"

namespace {

using test_support::Notice;
using test_support::TempFolder;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string SwapHalves(std::string bytes) {
  for (char& c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    c = static_cast<char>((b << 4) | (b >> 4));
  }
  return bytes;
}

std::string Int32(int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// The header lines of the text table for `count`, line by line.
std::vector<std::string> HeaderLines(bool kind_b, const std::string& count) {
  std::vector<std::string> lines = {
      "Version=  1",
      "",
      "data DWORD{",
      "\t\"バージョン\"=  1",
      "}",
      "NumofLink  = " + count,
      kind_b ? "NumofDWORD = 256" : "NumofDWORD =   3",
      "NumofString=   0",
      "DefaultDWORD[0] =  -1",
      "",
      "DWORD{",
  };
  if (!kind_b) lines.push_back("\t// LINK   ,ループ回数,再生時間,グループ");
  return lines;
}

const char kVersionKey[] = "\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93";  // バージョン

class TableWriterTest : public ::testing::Test {
 protected:
  // The CP932 path of `name` in the folder (ASCII names only).
  CString Path(const std::string& name) { return CString((folder_.path() + name).c_str()); }
  bool Exists(const std::string& name) { return test_support::PathExists(folder_.path() + name); }
  // A table of one row, of kind B or W, for the volume `volume` in the
  // folder, whose write is expected to fail; answers what standard error
  // got.
  std::string StderrOfAFailedWrite(bool kind_b, const std::string& volume) {
    testing::internal::CaptureStderr();
    {
      CTableWriter writer;
      EXPECT_TRUE(writer.Init(kind_b, Path(volume)));
      writer.AddCategoryRow(1, 1);
      EXPECT_FALSE(writer.WriteAndCompile(1));
    }
    return testing::internal::GetCapturedStderr();
  }
  // Every name in the folder, sorted.
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const test_support::FolderEntry& e : test_support::ListEntries(folder_.path().c_str())) {
      const std::string& name = e.name;
      if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
};

TEST_F(TableWriterTest, KindWCompilesTheTableAndDeletesTheText) {
  testing::internal::CaptureStderr();
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(false, Path("seWA.QPK")));
    writer.AddCategoryRow(5, 2);
    writer.AddCategoryRow(7, 2);
    ASSERT_TRUE(writer.WriteAndCompile(7));
    ASSERT_TRUE(writer.PutInPlace());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(Exists("seWA.txt"));
  // Links 5 and 7 hold 1, 0, 2; the six others -1, 0, 0.
  std::string expected =
      std::string("XI2", 4) + Int32(1) + Int32(8) + Int32(3) + Int32(0) + Int32(1);
  for (int link = 0; link < 8; ++link) {
    bool row = link == 5 || link == 7;
    expected += Int32(row ? 1 : -1) + Int32(0) + Int32(row ? 2 : 0);
  }
  expected += std::string(kVersionKey, sizeof(kVersionKey)) + Int32(1);
  const std::string wai = folder_.Read("seWA.wai");
  EXPECT_EQ(wai.size(), 135u);
  EXPECT_EQ(wai, expected);
}

TEST_F(TableWriterTest, KindWTextReadsLineByLineAndStaysWhenTheCompileFails) {
  // Row 13 lies above the highest link given: the compile fails after the
  // text was written, and the text stays for the user.
  testing::internal::CaptureStderr();
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(false, Path("seWA.QPK")));
    writer.AddCategoryRow(5, 2);
    writer.AddCategoryRow(7, 2);
    writer.AddCategoryRow(12, -3);
    writer.AddCategoryRow(10, INT32_MIN);  // wider than ten characters
    writer.AddCategoryRow(13, 0);
    EXPECT_FALSE(writer.WriteAndCompile(12));
    EXPECT_FALSE(writer.PutInPlace());  // there is no table to put in place
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("XXI解析エラー(17)\n[13 - 13]の範囲がNumofLinkを超えました") +
                Notice("[" + folder_.path() + "seWA.txt]セーブに失敗しました"));
  std::vector<std::string> expected = HeaderLines(false, "13");
  expected.push_back("         5,         1,         0,         2");
  expected.push_back("         7,         1,         0,         2");
  expected.push_back("        12,         1,         0,        -3");
  expected.push_back("        10,         1,         0,-2147483648");
  expected.push_back("        13,         1,         0,         0");
  expected.push_back("}");
  const std::string text = folder_.Read("seWA.txt");
  EXPECT_EQ(Lines(text), expected);
  EXPECT_EQ(text.back(), '}');  // no line end after the last line
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"seWA.txt"});
}

// The table waits under a temporary name until the link has succeeded: a
// table never put in place leaves nothing behind and the earlier one
// stands; one put in place replaces it.
TEST_F(TableWriterTest, TheTableReplacesTheEarlierOneOnlyWhenPutInPlace) {
  for (bool kind_b : {false, true}) {
    SCOPED_TRACE(kind_b);
    const std::string table = kind_b ? "bgmBA.bgi" : "seWA.wai";
    folder_.Write(table, "the earlier table");
    testing::internal::CaptureStderr();
    {
      CTableWriter writer;
      ASSERT_TRUE(writer.Init(kind_b, Path(kind_b ? "bgmBA.QPK" : "seWA.QPK")));
      writer.AddCategoryRow(1, 1);
      ASSERT_TRUE(writer.WriteAndCompile(1));
      EXPECT_EQ(folder_.Read(table), "the earlier table");
    }  // the link failed: the writer goes without PutInPlace
    EXPECT_EQ(folder_.Read(table), "the earlier table");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{table});
    {
      CTableWriter writer;
      ASSERT_TRUE(writer.Init(kind_b, Path(kind_b ? "bgmBA.QPK" : "seWA.QPK")));
      writer.AddCategoryRow(1, 1);
      ASSERT_TRUE(writer.WriteAndCompile(1));
      ASSERT_TRUE(writer.PutInPlace());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(folder_.Read(table).substr(0, 3), kind_b ? std::string("\x65\x56\x27") : "XI2");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{table});
    std::remove(folder_.Path(table).c_str());
  }
}

// A folder where the table belongs stops the run before the link.
TEST_F(TableWriterTest, AFolderInTheTablesPlaceIsReportedBeforeAnythingIsWritten) {
  for (bool kind_b : {false, true}) {
    SCOPED_TRACE(kind_b);
    const std::string table = kind_b ? "bgmBA.bgi" : "seWA.wai";
    ASSERT_TRUE(test_support::CreateFolder(folder_.Path(table)));
    EXPECT_EQ(StderrOfAFailedWrite(kind_b, kind_b ? "bgmBA.QPK" : "seWA.QPK"),
              Notice("[" + folder_.path() + table + "]セーブに失敗しました"));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{table});
    ASSERT_TRUE(test_support::RemoveEmptyFolder(folder_.Path(table)));
  }
}

TEST_F(TableWriterTest, KindBWritesTheSwappedTableAndCompilesNothing) {
  testing::internal::CaptureStderr();
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(true, Path("bgmBA.QPK")));
    writer.AddLoopRow(3, 1000, 88200, 0);
    writer.AddLoopRow(1, -1, -1, -1);
    writer.AddLoopRow(2, 0, 2147483647, INT32_MIN);
    ASSERT_TRUE(writer.WriteAndCompile(3));
    ASSERT_TRUE(writer.PutInPlace());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(Exists("bgmBA.wai"));
  EXPECT_FALSE(Exists("bgmBA.txt"));
  const std::string bgi = folder_.Read("bgmBA.bgi");
  ASSERT_GE(bgi.size(), 12u);
  EXPECT_EQ(static_cast<unsigned char>(bgi[0]), 0x65);   // "V"
  EXPECT_EQ(static_cast<unsigned char>(bgi[12]), 0xA0);  // the first line feed
  EXPECT_EQ(static_cast<unsigned char>(bgi[11]), 0xD0);  // its carriage return
  std::vector<std::string> expected = HeaderLines(true, "4");
  expected.push_back("         3,         0,      1000,     88200,-1");  // link, count, start, end
  expected.push_back("         1,        -1,        -1,        -1,-1");
  expected.push_back("         2,-2147483648,         0,2147483647,-1");
  expected.push_back("}");
  EXPECT_EQ(Lines(SwapHalves(bgi)), expected);
}

TEST_F(TableWriterTest, SwappedTableIsTextThatCompilesToItsLinks) {
  // Exchanging the halves again gives back an XXI text that Tallyforge
  // takes: 256 values per link, -1 where no row set value 0.
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(true, Path("bgmBA.QPK")));
    writer.AddLoopRow(2, 10, 20, 3);
    ASSERT_TRUE(writer.WriteAndCompile(2));
    ASSERT_TRUE(writer.PutInPlace());
  }
  folder_.Write("plain.txt", SwapHalves(folder_.Read("bgmBA.bgi")));
  platform::LibraryHandle library = platform::OpenComponentLibrary("Tallyforge.dll");
  ASSERT_NE(library, nullptr);
  auto create = reinterpret_cast<CreateInterfaceFunction>(
      platform::FindLibraryExport(library, kCreateInterfaceExport));
  ASSERT_NE(create, nullptr);
  auto* compiler = static_cast<IXxiCompiler*>(create(&kXxiCompilerId));
  ASSERT_NE(compiler, nullptr);
  EXPECT_TRUE(compiler->Compile((folder_.path() + "plain.txt").c_str()))
      << compiler->GetErrorText();
  compiler->Release();
  platform::CloseComponentLibrary(library);

  const std::string wai = folder_.Read("plain.wai");
  ASSERT_EQ(wai.size(), 24u + 3 * 256 * 4 + 15);
  auto value = [&](int link, int index) { return wai.substr(24 + (link * 256 + index) * 4, 4); };
  EXPECT_EQ(value(0, 0), Int32(-1));
  EXPECT_EQ(value(0, 1), Int32(0));
  EXPECT_EQ(value(2, 0), Int32(3));
  EXPECT_EQ(value(2, 1), Int32(10));
  EXPECT_EQ(value(2, 2), Int32(20));
  EXPECT_EQ(value(2, 3), Int32(-1));
  EXPECT_EQ(value(2, 4), Int32(0));
}

TEST_F(TableWriterTest, RunWithoutRowsGivesATableWithoutLinks) {
  testing::internal::CaptureStderr();
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(false, Path("seWA.QPK")));
    ASSERT_TRUE(writer.WriteAndCompile(0));  // what the linker answers with nothing registered
    ASSERT_TRUE(writer.PutInPlace());
  }
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(true, Path("bgmBA.QPK")));
    ASSERT_TRUE(writer.WriteAndCompile(0));
    ASSERT_TRUE(writer.PutInPlace());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(folder_.Read("seWA.wai"), std::string("XI2", 4) + Int32(1) + Int32(0) + Int32(3) +
                                          Int32(0) + Int32(1) +
                                          std::string(kVersionKey, sizeof(kVersionKey)) + Int32(1));
  std::vector<std::string> expected = HeaderLines(true, "0");
  expected.push_back("}");
  EXPECT_EQ(Lines(SwapHalves(folder_.Read("bgmBA.bgi"))), expected);
}

TEST_F(TableWriterTest, RejectedTableShowsTheCompilerMessageAndKeepsTheText) {
  testing::internal::CaptureStderr();
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(false, Path("seWA.QPK")));
    writer.AddCategoryRow(5, 2);
    writer.AddCategoryRow(9, 2);  // above the highest link given below
    EXPECT_FALSE(writer.WriteAndCompile(7));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("XXI解析エラー(14)\n[9 - 9]の範囲がNumofLinkを超えました"));
  EXPECT_TRUE(Exists("seWA.txt"));
  EXPECT_FALSE(Exists("seWA.wai"));
}

TEST_F(TableWriterTest, FailedSaveIsReportedForBothKinds) {
  for (bool kind_b : {false, true}) {
    SCOPED_TRACE(kind_b);
    const std::string name = kind_b ? "missing/bgmBA.bgi" : "missing/seWA.txt";
    EXPECT_EQ(StderrOfAFailedWrite(kind_b, kind_b ? "missing/bgmBA.QPK" : "missing/seWA.QPK"),
              Notice("[" + folder_.path() + name + "]セーブに失敗しました"));
  }
}

TEST_F(TableWriterTest, TableNameInAShiftJisFolder) {
  ASSERT_TRUE(test_support::CreateFolder(folder_.path() + "\xE8\xA1\xA8"));  // 表: 95 5C
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Init(false, CString((folder_.path() + "\x95\x5C\\seWA.QPK").c_str())));
    writer.AddCategoryRow(1, 4);
    ASSERT_TRUE(writer.WriteAndCompile(1));
    ASSERT_TRUE(writer.PutInPlace());
  }
  EXPECT_EQ(folder_.Read("\xE8\xA1\xA8/seWA.wai").size(), 24u + 2 * 12 + 15);
  EXPECT_FALSE(Exists("\xE8\xA1\xA8/seWA.txt"));
}

// Every plain file under `folder` (a system path ending in '/'), as paths
// relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& folder, const std::string& rel = "") {
  std::vector<std::string> files;
  for (const test_support::FolderEntry& e : test_support::ListEntries(folder + rel)) {
    if (e.is_folder) {
      std::vector<std::string> inner = FilesUnder(folder, rel + e.name + "/");
      files.insert(files.end(), inner.begin(), inner.end());
    } else {
      files.push_back(rel + e.name);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The finished table takes the name the compiler gives the text table: the
// text's name up to its last dot, folders included, with ".wai".
TEST_F(TableWriterTest, TheTableIsNamedAsTheCompilerNamesIt) {
  struct Case {
    const char* link_name;
    bool kind_b;
    const char* table;  // relative to the script's folder, '/' between folders
  };
  const Case cases[] = {
      {"seWA.QPK", false, "seWA.wai"},
      {"soundWAQPKX", false, "soundWAQtxt.wai"},  // no extension: ".wai" appended
      {"so.undWA.QPK", false, "so.undWA.wai"},
      {"so.undWAQPKX", false, "so.wai"},  // the only dot comes before the kind letters
      {"sub\\soundWAQPKX", false, "sub/soundWAQtxt.wai"},
      {"set.old\\seWA.QPK", false, "set.old/seWA.wai"},
      {"set.old\\soundWAQPKX", false, "set.wai"},  // the only dot is in the folder
      {"soundBAQPKX", true, "soundBAQbgi"},
      {"so.undBA.QPK", true, "so.undBA.bgi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link_name);
    TempFolder project;
    ASSERT_TRUE(test_support::CreateFolder(project.path() + "sub"));
    ASSERT_TRUE(test_support::CreateFolder(project.path() + "set.old"));
    testing::internal::CaptureStderr();
    {
      test_support::ScopedCurrentFolder here(project.path());
      CTableWriter writer;
      ASSERT_TRUE(writer.Init(c.kind_b, CString(c.link_name)));
      writer.AddCategoryRow(1, 4);
      ASSERT_TRUE(writer.WriteAndCompile(1));
      ASSERT_TRUE(writer.PutInPlace());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The table and nothing else: no text, no temporary.
    EXPECT_EQ(FilesUnder(project.path()), std::vector<std::string>{c.table});
  }
}

// Under SOURCE_DATE_EPOCH the table of either kind is put in place with
// that time as its last-write time; without it, with the time it was
// written.
TEST_F(TableWriterTest, UnderSourceDateEpochTheTableTakesItsTime) {
  constexpr uint64_t kEpochFileTime =
      platform::kUnixEpochAsFileTime + 1700000000ULL * platform::kFileTimeTicksPerSecond;
  for (bool kind_b : {false, true}) {
    for (bool epoch_set : {false, true}) {
      SCOPED_TRACE(std::string(kind_b ? "kind B" : "kind W") + (epoch_set ? ", epoch" : ""));
      if (epoch_set) {
        test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
      } else {
        test_support::UnsetEnv("SOURCE_DATE_EPOCH");
      }
      {
        CTableWriter writer;
        ASSERT_TRUE(writer.Init(kind_b, Path(kind_b ? "bgmBA.QPK" : "seWA.QPK")));
        writer.AddCategoryRow(1, 4);
        ASSERT_TRUE(writer.WriteAndCompile(1));
        ASSERT_TRUE(writer.PutInPlace());
      }
      const uint64_t time =
          test_support::ModificationFileTime(folder_.path() + (kind_b ? "bgmBA.bgi" : "seWA.wai"));
      if (epoch_set) {
        EXPECT_EQ(time, kEpochFileTime);
      } else {
        EXPECT_GT(time, kEpochFileTime);
      }
    }
  }
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");
}

TEST(TableWriterNoInitTest, WriteWithoutAComponentIsRefused) {
  testing::internal::CaptureStderr();
  CTableWriter writer;
  EXPECT_FALSE(writer.WriteAndCompile(0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("Tallyforge.dllが使用できません"));
}

}  // namespace
