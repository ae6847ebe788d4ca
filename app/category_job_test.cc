// The tests of every system; POSIX-only ones are in category_job_posix_test.cc.
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/category_job_test_fixture.h"

namespace {

// Each rule of each kind, held by a run of one file: a file that breaks
// one ends the row with its red line and nothing else; one that keeps them
// all is stored.
TEST_F(JobFixture, RunHoldsTheSourceRulesOfEachKind) {
  struct Case {
    LinkKind kind;
    Format format;
    bool loop;
    const char* broken;  // null: passes
  } cases[] = {
      {kLinkKindW, kMono8, false, nullptr},
      {kLinkKindW, {1, 6, 44100, 16}, false, nullptr},
      {kLinkKindW, {3, 1, 44100, 16}, false, nullptr},  // not PCM: the tag is not a rule
      {kLinkKindW, {1, 2, 48000, 16}, false, "22050Hz または 44100Hzではありません"},
      {kLinkKindW, {1, 2, 44100, 24}, false, "8bitまたは16bitではありません"},
      {kLinkKindW, {1, 2, 11025, 24}, true, "8bitまたは16bitではありません"},
      {kLinkKindW, kStereo16, true, "ループ情報が入っています"},
      {kLinkKindB, kStereo16, true, nullptr},
      {kLinkKindB, kMono8, false, "16bitデータではありません"},
      {kLinkKindB, {1, 1, 44100, 16}, true, "ステレオデータではありません"},
      {kLinkKindB, {1, 2, 22050, 16}, true, "44.1kHzではありません"},
      {kLinkKindB, kStereo16, false, "ループ情報が入っていません"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    const bool b = c.kind == kLinkKindB;
    const RowRun run =
        RunFreshRow(b ? "seBA.QPK" : "seWA.QPK", "\"a\", 0, \"se\\\", \"wav\", 0, 0\r\n",
                    {{"x1.wav", Wave(c.format, c.loop)}});
    EXPECT_EQ(run.err, "");
    const std::string start = "*** se\\実行開始 ***";
    if (c.broken != nullptr) {
      EXPECT_EQ(run.result, StepResult::kFailed);
      EXPECT_EQ(run.out, Lines({start, std::string("[se\\x1.wav]") + c.broken}));
    } else {
      EXPECT_EQ(run.result, StepResult::kDone);
      EXPECT_EQ(run.out, Lines({start, b ? "00:[x1.wav(00001)] (00000100-00000900:0003)"
                                         : "00:[x1.wav(00001)] category(00) "}));
    }
  }
}

TEST_F(JobFixture, ThreeFilesGiveFourLinesAndRegisterEach) {
  ASSERT_TRUE(Prepare("seWA.QPK", "\"a\", 3, \"se\\\", \"wav\", 0, 0\r\n"));
  Folder("se");
  dir_.Write("se/se010.wav", Wave(kStereo16));
  dir_.Write("se/se001.wav", Wave(kMono8));
  dir_.Write("se/se002.wav", Wave({1, 6, 44100, 16}));
  dir_.Write("se/notes.txt", "not a sound");
  std::string out, err;
  EXPECT_EQ(RunRow(0, &out, &err), StepResult::kDone);
  EXPECT_EQ(out,
            Lines({"*** se\\実行開始 ***", "00:[se001.wav(00001)] category(03) ",
                   "00:[se002.wav(00002)] category(03) ", "00:[se010.wav(00010)] category(03) "}));
  EXPECT_EQ(err, "");
  EXPECT_EQ(linker_.GetLinkCount(), 10);
  // Every number is taken now: registering one again is refused.
  EXPECT_FALSE(linker_.Register("se\\se001.wav", 1, 0));
}

TEST_F(JobFixture, LoopRowLineCarriesTheLoopValues) {
  ASSERT_TRUE(Prepare("bgmBA.QPK", "\"b\", 0, \"bgm\\\", \"wav\", 0, 1000\r\n"));
  Folder("bgm");
  dir_.Write("bgm/bgm012_loop.wav", Wave(kStereo16, true));
  std::string out, err;
  EXPECT_EQ(RunRow(0, &out, &err), StepResult::kDone);
  EXPECT_EQ(out, Lines({"*** bgm\\実行開始 ***",
                        "01:[bgm012_loop.wav(01012)] (00000100-00000900:0003)"}));
  EXPECT_EQ(linker_.GetLinkCount(), 1012);
}

// The result line is the one printf's "%02d:[%s(%05d)] (%08d-%08d:%04d)"
// gives, also for loop values that are negative as 32-bit numbers or wider
// than their columns.
TEST_F(JobFixture, LoopRowLineIsPrintfsForEveryWidthAndSign) {
  ASSERT_TRUE(Prepare("bgmBA.QPK", "\"b\", 0, \"bgm\\\", \"wav\", 0, 1000\r\n"));
  Folder("bgm");
  const Loop loops[] = {
      {0, 1, 0}, {0xFFFFFFFFu, 0x80000000u, 12345}, {123456789, 2147483647, 99999}};
  std::vector<std::string> expected = {"*** bgm\\実行開始 ***"};
  int i = 0;
  for (const Loop& loop : loops) {
    const std::string name = "bgm" + std::to_string(++i) + ".wav";
    dir_.Write("bgm/" + name, PcmWave(kStereo16, Synthesize(kStereo16, 2205, 440, 0.2), &loop));
    char line[256];
    std::snprintf(line, sizeof(line), "%02d:[%s(%05d)] (%08d-%08d:%04d)", 1, name.c_str(), 1000 + i,
                  static_cast<int32_t>(loop.start), static_cast<int32_t>(loop.end),
                  static_cast<int32_t>(loop.play_count));
    expected.push_back(line);
  }
  std::string out, err;
  EXPECT_EQ(RunRow(0, &out, &err), StepResult::kDone);
  EXPECT_EQ(out, Lines(expected));
}

TEST_F(JobFixture, OggRowStoresTheOggFile) {
  ASSERT_TRUE(Prepare("seWA.QPK", "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"));
  Folder("se");
  dir_.Write("se/se001.wav", Wave(kStereo16));
  std::string out, err;
  EXPECT_EQ(RunRow(0, &out, &err), StepResult::kDone) << err;
  EXPECT_EQ(out, Lines({"*** se\\実行開始 ***", "00:[se001.ogg(00001)] category(01) "}));
  EXPECT_EQ(dir_.Read("se/ogg/se001.ogg").substr(0, 4), "OggS");
}

struct FailureCase {
  const char* name;
  std::string row;                                         // one script row, folder se\ .
  std::vector<std::pair<std::string, std::string>> files;  // name in se/, bytes
  std::vector<std::string> lines;                          // after the start line
  std::string message;                                     // on standard error, CP932; may be ""
};

TEST_F(JobFixture, EveryFailureEndsTheRowWithItsOneReport) {
  const std::string wav_row = "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n";
  const std::string w = Wave(kStereo16);
  const std::vector<FailureCase> cases = {
      {"no wav file", wav_row, {{"x.txt", w}}, {"[se\\]にwavファイルがありません"}, ""},
      {"no digit", wav_row, {{"intro.wav", w}}, {}, "[se\\intro.wav]番号の取得に失敗しました"},
      {"a1 and b01",
       wav_row,
       {{"a1.wav", w}, {"b01.wav", w}},
       {"00:[a1.wav(00001)] category(01) "},
       "[se\\b01.wav]リンカの登録に失敗しました。番号が２重登録されている可能性があります"},
      {"se0",
       wav_row,
       {{"se0.wav", w}},
       {},
       "[se\\se0.wav]リンカの登録に失敗しました。番号が２重登録されている可能性があります"},
      {"offset beyond 65535",
       "\"a\", 1, \"se\\\", \"wav\", 0, 65535\r\n",
       {{"se1.wav", w}},
       {},
       "[se\\se1.wav]リンカの登録に失敗しました。番号が２重登録されている可能性があります"},
      // 99999999999 does not fit 32 bits; the offset token 2147549183 wraps
      // to -2147418113, which must not bring it back into range.
      {"digits beyond 32 bits with a wrapping offset",
       "\"a\", 1, \"se\\\", \"wav\", 0, 2147549183\r\n",
       {{"se99999999999.wav", w}},
       {},
       "[se\\se99999999999.wav]"
       "リンカの登録に失敗しました。番号が２重登録されている可能性があります"},
      {"rule broken",
       wav_row,
       {{"se1.wav", Wave(kStereo16, true)}},
       {"[se\\se1.wav]ループ情報が入っています"},
       ""},
      {"unreadable",
       wav_row,
       {{"se1.wav", "RIF"}},
       {},
       "[se\\se1.wav] RIFFフォーマットではありません"},
      // A data chunk that claims more than the file holds is refused in
      // both kinds of row, before anything is encoded or stored.
      {"data cut short in a wav row",
       wav_row,
       {{"se1.wav", w.substr(0, w.size() - 1)}},
       {},
       "[se\\se1.wav] dataチャンク解析中にエラーが発生しました"},
      {"data cut short in an ogg row",
       "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n",
       {{"se1.wav", w.substr(0, w.size() - 1)}},
       {},
       "[se\\se1.wav] dataチャンク解析中にエラーが発生しました"},
      {"data size 0xFFFFFF00 in a wav row",
       wav_row,
       {{"se1.wav", w.substr(0, 40) + std::string("\x00\xFF\xFF\xFF", 4) + w.substr(44)}},
       {},
       "[se\\se1.wav] dataチャンク解析中にエラーが発生しました"},
      {"ratio 101",
       "\"a\", 1, \"se\\\", \"ogg\", 101, 0\r\n",
       {{"se1.wav", w}},
       {},
       "[se\\se1.wav]ogg圧縮に失敗しました"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RowRun run = RunFreshRow("seWA.QPK", c.row, c.files);
    EXPECT_EQ(run.result, StepResult::kFailed);
    std::vector<std::string> lines = {"*** se\\実行開始 ***"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(run.out, Lines(lines));
    EXPECT_EQ(run.err, c.message.empty() ? "" : Notice(c.message));
  }
}

// An allocation fault that fails, on threads other than the test's, every
// CMemory allocation of the size it is set to (any size but it when
// `g_fault_other_sizes`), and keeps the size it failed.
std::thread::id g_test_thread;
std::atomic<int32_t> g_fault_size{0};
std::atomic<bool> g_fault_other_sizes{false};
std::atomic<int32_t> g_failed_size{0};

bool FailOnOtherThreads(int32_t size) {
  if (std::this_thread::get_id() == g_test_thread) return false;
  if ((size == g_fault_size) == g_fault_other_sizes) return false;
  g_failed_size = size;
  return true;
}

// Memory that runs out on an encoding thread is told on the program's
// thread, once the file's turn comes, with the texts and in the order of a
// run that encodes on the program's thread: the memory message first.
TEST_F(JobFixture, MemoryThatRunsOutOnAnEncodingThreadIsToldByTheProgramsThread) {
  const std::string wave = Wave(kStereo16);
  const std::string memory =
      "メモリ確保に失敗しました。確保容量[%dbyte]\nアプリケーションをを終了してください。\n";
  struct Case {
    const char* name;
    bool other_sizes;          // false: the image of the source fails; true: Tunepress's result
    std::string after_memory;  // the message between the memory message and the row's own
  } cases[] = {
      {"the source's image", false,
       "CMemoryFile::Load(se\\se1.wav) ファイルのロードに失敗しました"},
      {"Tunepress's result", true, ""},
  };
  g_test_thread = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_fault_size = static_cast<int32_t>(wave.size());
    g_fault_other_sizes = c.other_sizes;
    g_failed_size = 0;
    CMemory::SetAllocationFaultForTesting(&FailOnOtherThreads);
    const RowRun run =
        RunFreshRow("seWA.QPK", "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n", {{"se1.wav", wave}}, 2);
    CMemory::SetAllocationFaultForTesting(nullptr);
    EXPECT_EQ(run.result, StepResult::kFailed);
    // The allocation failed on an encoding thread, not on the test's.
    ASSERT_GT(g_failed_size.load(), 0);
    if (!c.other_sizes) {
      EXPECT_EQ(g_failed_size.load(), static_cast<int32_t>(wave.size()));
    }
    CString memory_message;
    memory_message.Format(memory.c_str(), g_failed_size.load());
    std::string expected = Notice(memory_message.GetText());
    if (!c.after_memory.empty()) expected += Notice(c.after_memory);
    expected += Notice("[se\\se1.wav]ogg圧縮に失敗しました");
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, Lines({"*** se\\実行開始 ***"}));
    // Nothing of the file is left: no Ogg file, no partial one; the
    // timetable the run leaves holds no record of it.
    EXPECT_EQ(run.ogg_folder, std::vector<std::string>{"timetable.dat"});
  }
}

TEST_F(JobFixture, FolderOfSubfoldersOnlyHasNoWavFile) {
  ASSERT_TRUE(Prepare("seWA.QPK", "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"));
  Folder("se");
  Folder("se/x.wav");
  std::string out, err;
  EXPECT_EQ(RunRow(0, &out, &err), StepResult::kFailed);
  EXPECT_EQ(out, Lines({"*** se\\実行開始 ***", "[se\\]にwavファイルがありません"}));
  EXPECT_EQ(err, "");
}

}  // namespace
