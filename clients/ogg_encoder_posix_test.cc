#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clients/ogg_encoder.h"
#include "platform/file_size_limit.h"
#include "script/link_script.h"
#include "testing/test_support.h"

namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
constexpr int64_t kMarkSeconds = 1000000000;  // an Ogg file not rewritten keeps this time

struct Row {
  std::string folder;  // as written in the script, with a trailing backslash
  std::string storage;
  int ratio;
};

// What one run of the client did: Init's answer and Encode's answer per file.
struct ClientRun {
  bool init = false;
  std::vector<bool> encoded;
  bool saved = true;  // every save of the timetable answered true
  std::string shown;  // everything ErrorBox showed
};

class OggEncoderTest : public testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    previous_ = cwd;
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(::mkdir("se", 0777), 0);
    ASSERT_EQ(::mkdir("se/ogg", 0777), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(previous_.c_str()), 0); }

  // A 16-bit stereo WAV of `frames` frames whose last-write time is `seconds`
  // after the Unix epoch plus `nanos`.
  void WriteWav(const std::string& path, uint32_t frames, int64_t seconds, long nanos = 0) {
    std::string data;
    for (uint32_t i = 0; i < frames * 2; ++i) {
      int16_t s = static_cast<int16_t>((i * 7919u) % 20000u) - 10000;
      data.push_back(static_cast<char>(s & 0xFF));
      data.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    auto le32 = [](uint32_t v) {
      return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    std::string fmt = std::string("\x01\x00\x02\x00", 4) + le32(44100) + le32(44100 * 4) +
                      std::string("\x04\x00\x10\x00", 4);
    std::string body =
        "WAVEfmt " + le32(16) + fmt + "data" + le32(static_cast<uint32_t>(data.size())) + data;
    dir_.Write(path, "RIFF" + le32(static_cast<uint32_t>(body.size())) + body);
    SetTime(path, seconds, nanos);
  }

  void SetTime(const std::string& path, int64_t seconds, long nanos = 0) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), nanos},
                                {static_cast<time_t>(seconds), nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  static bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  // Marks every Ogg file so that a rewrite shows.
  void MarkOggs(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) SetTime(p, kMarkSeconds);
  }
  static bool Rewritten(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_mtim.tv_sec != kMarkSeconds;
  }

  // Writes the script, then runs the client as the program does: Init, one
  // Encode per file of every "ogg" row, each followed by the timetable's
  // save when due, the final save, destruction.
  ClientRun RunClient(const std::vector<Row>& rows, const std::vector<std::string>& files) {
    std::string script = "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n";
    for (const Row& r : rows) {
      script += "\"a\" 1 \"" + r.folder + "\" \"" + r.storage + "\" " + std::to_string(r.ratio) +
                " 0\r\n";
    }
    dir_.Write("Dir.hed", script);
    ClientRun run;
    testing::internal::CaptureStderr();
    {
      CLinkScript link_script;
      EXPECT_TRUE(link_script.Load("Dir.hed"));
      COggEncoder encoder;
      run.init = encoder.Init(link_script);
      for (const Row& r : rows) {
        if (r.storage != "ogg") continue;
        for (const std::string& f : files) {
          CString folder(r.folder.c_str());
          const bool encoded =
              encoder.Encode(folder, folder + "ogg\\", CString(f.c_str()), r.ratio);
          run.encoded.push_back(encoded);
          if (encoded && !encoder.SaveTimetableWhenDue()) run.saved = false;
        }
      }
      if (!encoder.SaveTimetable()) run.saved = false;
    }
    run.shown = testing::internal::GetCapturedStderr();
    return run;
  }

  // RunClient in a child process whose writes fail beyond `limit` bytes per
  // file (a file-size limit stands for a full disk).
  ClientRun RunClientOnAFullDisk(const std::vector<Row>& rows,
                                 const std::vector<std::string>& files, rlim_t limit) {
    pid_t child = fork();
    if (child == 0) {
      platform::FailWritesPastFileSizeLimit();
      struct rlimit full = {limit, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &full);
      ClientRun run = RunClient(rows, files);
      full.rlim_cur = RLIM_INFINITY;
      setrlimit(RLIMIT_FSIZE, &full);
      dir_.Write("shown.txt", run.shown);
      int code = (run.init ? 1 : 0) | (run.saved ? 2 : 0);
      for (size_t i = 0; i < run.encoded.size() && i < 5; ++i) code |= run.encoded[i] << (2 + i);
      _exit(code);
    }
    ClientRun run;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    run.init = (code & 1) != 0;
    run.saved = (code & 2) != 0;
    for (size_t i = 0; i < files.size(); ++i) run.encoded.push_back((code >> (2 + i)) & 1);
    run.shown = dir_.Read("shown.txt");
    std::remove(dir_.Path("shown.txt").c_str());
    return run;
  }

  std::string Timetable() const { return dir_.Read("se/ogg/timetable.dat"); }

  static std::string Record(const std::string& name, int64_t seconds, long nanos, int32_t ratio) {
    uint64_t t = static_cast<uint64_t>(kUnixEpochAsFileTime + seconds * 10000000LL + nanos / 100);
    std::string r = name + std::string(1, '\0');
    for (uint32_t v :
         {static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(ratio)}) {
      for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return r;
  }

  test_support::TempFolder dir_;
  std::string previous_;
  const std::vector<std::string> files_ = {"se002.wav", "se001.wav", "se010.wav"};
  const std::vector<std::string> oggs_ = {"se/ogg/se002.ogg", "se/ogg/se001.ogg",
                                          "se/ogg/se010.ogg"};
};

TEST_F(OggEncoderTest, FirstRunEncodesEveryFileAndRecordsThemSortedByName) {
  WriteWav("se/se002.wav", 3000, 1700000000, 123456700);
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se010.wav", 1000, 1600000000);
  ClientRun run = RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_TRUE(run.init);
  EXPECT_EQ(run.encoded, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(run.shown, "");
  for (const std::string& ogg : oggs_) {
    EXPECT_EQ(dir_.Read(ogg).substr(0, 4), "OggS") << ogg;
  }
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) +
                             Record("se002.wav", 1700000000, 123456700, 40) +
                             Record("se010.wav", 1600000000, 0, 40));
  // No temporary file stays behind.
  EXPECT_EQ(dir_.Names("se/ogg"),
            (std::vector<std::string>{"se001.ogg", "se002.ogg", "se010.ogg", "timetable.dat"}));
}

TEST_F(OggEncoderTest, RerunsEncodeOnlyWhatChanged) {
  WriteWav("se/se002.wav", 3000, 1700000000);
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se010.wav", 1000, 1600000000);
  ASSERT_TRUE(RunClient({{"se\\", "ogg", 40}}, files_).init);
  const std::string first_table = Timetable();

  // Unchanged: nothing is encoded, the timetable is written with the same records.
  MarkOggs(oggs_);
  ClientRun same = RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_EQ(same.encoded, (std::vector<bool>{true, true, true}));
  for (const std::string& ogg : oggs_) EXPECT_FALSE(Rewritten(ogg)) << ogg;
  EXPECT_EQ(Timetable(), first_table);

  // A later time, then an earlier one, re-encode that file only.
  for (int64_t seconds : {1700000500LL, 1500000000LL}) {
    SetTime("se/se001.wav", seconds);
    MarkOggs(oggs_);
    ClientRun touched = RunClient({{"se\\", "ogg", 40}}, files_);
    EXPECT_EQ(touched.encoded, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(Rewritten(oggs_[0]));
    EXPECT_TRUE(Rewritten(oggs_[1])) << seconds;
    EXPECT_FALSE(Rewritten(oggs_[2]));
    EXPECT_NE(Timetable().find(Record("se001.wav", seconds, 0, 40)), std::string::npos);
  }
  // So does a change of a tenth of a microsecond.
  SetTime("se/se001.wav", 1500000000, 100);
  MarkOggs(oggs_);
  RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_TRUE(Rewritten(oggs_[1]));

  // A deleted Ogg file is encoded again, alone.
  ASSERT_EQ(::unlink(oggs_[2].c_str()), 0);
  MarkOggs({oggs_[0], oggs_[1]});
  RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_FALSE(Rewritten(oggs_[0]));
  EXPECT_FALSE(Rewritten(oggs_[1]));
  EXPECT_EQ(dir_.Read(oggs_[2]).substr(0, 4), "OggS");

  // An Ogg file in other letter case, or a folder of the Ogg file's name, is
  // not the Ogg file: it is encoded again.
  ASSERT_EQ(::rename(oggs_[2].c_str(), "se/ogg/SE010.OGG"), 0);
  RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_EQ(dir_.Read(oggs_[2]).substr(0, 4), "OggS");
  ASSERT_EQ(::unlink(oggs_[2].c_str()), 0);
  ASSERT_EQ(::mkdir(oggs_[2].c_str(), 0777), 0);
  ClientRun folder = RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_EQ(folder.encoded, (std::vector<bool>{true, true, false}));  // it cannot be replaced
  ASSERT_EQ(::rmdir(oggs_[2].c_str()), 0);
  RunClient({{"se\\", "ogg", 40}}, files_);

  // A new ratio re-encodes the whole row.
  MarkOggs(oggs_);
  RunClient({{"se\\", "ogg", 50}}, files_);
  for (const std::string& ogg : oggs_) EXPECT_TRUE(Rewritten(ogg)) << ogg;
  EXPECT_NE(Timetable().find(Record("se010.wav", 1600000000, 0, 50)), std::string::npos);
}

TEST_F(OggEncoderTest, RatioBoundsAndFailuresRecordNothing) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  ClientRun too_high = RunClient({{"se\\", "ogg", 101}}, {"se001.wav"});
  EXPECT_EQ(too_high.encoded, (std::vector<bool>{false}));
  EXPECT_FALSE(Exists("se/ogg/se001.ogg"));
  EXPECT_EQ(Timetable(), std::string(4, '\0'));

  ClientRun missing = RunClient({{"se\\", "ogg", 40}}, {"se404.wav"});
  EXPECT_EQ(missing.encoded, (std::vector<bool>{false}));
  EXPECT_EQ(missing.shown, "");

  ClientRun zero = RunClient({{"se\\", "ogg", 0}}, {"se001.wav"});
  EXPECT_EQ(zero.encoded, (std::vector<bool>{true}));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 0));
}

TEST_F(OggEncoderTest, ReadsFourAnd26ByteTimetables) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  dir_.Write("se/ogg/se001.ogg", "OggS stands in for an encoded file");
  // Four bytes: no records, so the file is encoded.
  dir_.Write("se/ogg/timetable.dat", std::string(4, '\x7F'));
  MarkOggs({"se/ogg/se001.ogg"});
  RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_TRUE(Rewritten("se/ogg/se001.ogg"));

  // 26 bytes holding the current record of se001.wav: nothing to do.
  std::string table = std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40);
  ASSERT_EQ(table.size(), 26u);
  dir_.Write("se/ogg/timetable.dat", table);
  MarkOggs({"se/ogg/se001.ogg"});
  RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_FALSE(Rewritten("se/ogg/se001.ogg"));
  EXPECT_EQ(Timetable(), table);
}

TEST_F(OggEncoderTest, CutShortTimetableKeepsItsCompleteRecords) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se002.wav", 2000, 1700000002);
  dir_.Write("se/ogg/se001.ogg", "OggS");
  dir_.Write("se/ogg/se002.ogg", "OggS");
  std::string last = Record("se002.wav", 1700000002, 0, 40);
  dir_.Write("se/ogg/timetable.dat", std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) +
                                         last.substr(0, last.size() - 3));
  MarkOggs({"se/ogg/se001.ogg", "se/ogg/se002.ogg"});
  ClientRun run = RunClient({{"se\\", "ogg", 40}}, {"se001.wav", "se002.wav"});
  EXPECT_EQ(run.encoded, (std::vector<bool>{true, true}));
  EXPECT_FALSE(Rewritten("se/ogg/se001.ogg"));
  EXPECT_TRUE(Rewritten("se/ogg/se002.ogg"));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) + last);
}

TEST_F(OggEncoderTest, TwoRowsOfOneFolderShareOneTimetable) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  std::vector<Row> rows = {{"se\\", "ogg", 40}, {"se\\", "wav", 0}};
  ClientRun first = RunClient(rows, {"se001.wav"});
  EXPECT_EQ(first.encoded, (std::vector<bool>{true}));
  const std::string table = std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40);
  EXPECT_EQ(Timetable(), table);
  // Both rows read the same file; the record stands and nothing is encoded.
  MarkOggs({"se/ogg/se001.ogg"});
  RunClient({{"se\\", "wav", 0}, {"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_FALSE(Rewritten("se/ogg/se001.ogg"));
  EXPECT_EQ(Timetable(), table);
}

TEST_F(OggEncoderTest, WavRowWithoutOggFolderWritesNothing) {
  ASSERT_EQ(::mkdir("bgm", 0777), 0);
  WriteWav("bgm/bgm01.wav", 500, 1700000001);
  ClientRun run = RunClient({{"bgm\\", "wav", 0}}, {});
  EXPECT_TRUE(run.init);
  EXPECT_EQ(run.shown, "");
  EXPECT_FALSE(Exists("bgm/ogg"));
  EXPECT_FALSE(Exists("bgm/ogg/timetable.dat"));
  EXPECT_FALSE(Exists("timetable.dat"));
  EXPECT_FALSE(Exists("bgmogg"));
  // The existing "se\ogg" folder of no row gets nothing either.
  EXPECT_FALSE(Exists("se/ogg/timetable.dat"));
}

TEST_F(OggEncoderTest, FailedOggWriteLeavesNoFileAndNoRecord) {
  // The Ogg file of se001.wav is larger than what the disk takes, that of
  // se002.wav is not.
  WriteWav("se/se001.wav", 100000, 1700000001);
  WriteWav("se/se002.wav", 200, 1700000002);
  ClientRun run = RunClientOnAFullDisk({{"se\\", "ogg", 40}}, {"se001.wav", "se002.wav"}, 12000);
  EXPECT_EQ(run.encoded, (std::vector<bool>{false, true}));
  EXPECT_TRUE(run.saved);
  EXPECT_EQ(run.shown, test_support::Notice(
                           "CMemoryFile::Save(se\\ogg\\se001.ogg) ファイルのセーブに失敗しました"));
  EXPECT_EQ(dir_.Names("se/ogg"), (std::vector<std::string>{"se002.ogg", "timetable.dat"}));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se002.wav", 1700000002, 0, 40));

  // A re-encode that fails keeps the complete older file and its record:
  // the newer WAV is encoded again next time.
  WriteWav("se/se002.wav", 100000, 1700000099);
  const std::string older = dir_.Read("se/ogg/se002.ogg");
  ClientRun again = RunClientOnAFullDisk({{"se\\", "ogg", 40}}, {"se002.wav"}, 12000);
  EXPECT_EQ(again.encoded, (std::vector<bool>{false}));
  EXPECT_EQ(dir_.Read("se/ogg/se002.ogg"), older);
  EXPECT_EQ(dir_.Names("se/ogg"), (std::vector<std::string>{"se002.ogg", "timetable.dat"}));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se002.wav", 1700000002, 0, 40));

  // When the file cannot be put in place (a folder holds its name), nothing
  // is recorded and no partial file stays behind.
  ASSERT_EQ(::mkdir("se/ogg/se001.ogg", 0777), 0);
  ClientRun blocked = RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_EQ(blocked.encoded, (std::vector<bool>{false}));
  EXPECT_EQ(dir_.Names("se/ogg"),
            (std::vector<std::string>{"se001.ogg", "se002.ogg", "timetable.dat"}));
  EXPECT_EQ(Timetable().find("se001.wav"), std::string::npos);
}

// A timetable that cannot be written is told once, and the run learns of
// it (the next run would encode the new files again); the old file stays.
TEST_F(OggEncoderTest, TimetableThatCannotBeWrittenIsReportedOnce) {
  const std::string message =
      "[se\\ogg\\timetable.dat]"
      "セーブに失敗しました。この実行で圧縮したファイルは次回また圧縮されます";
  // A timetable of many old records, larger than what the full disk takes.
  std::string old_table(4, '\0');
  for (int i = 0; i < 1000; ++i) old_table += Record("old" + std::to_string(i) + ".wav", i, 0, 40);
  {
    SCOPED_TRACE("full disk");
    dir_.Write("se/ogg/timetable.dat", old_table);
    WriteWav("se/se001.wav", 200, 1700000001);
    ClientRun run = RunClientOnAFullDisk({{"se\\", "ogg", 40}}, {"se001.wav"}, 12000);
    EXPECT_EQ(run.encoded, (std::vector<bool>{true}));
    EXPECT_FALSE(run.saved);
    EXPECT_EQ(run.shown, test_support::Notice(message));
    EXPECT_EQ(Timetable(), old_table);
    EXPECT_EQ(dir_.Names("se/ogg"), (std::vector<std::string>{"se001.ogg", "timetable.dat"}));
  }
  {
    SCOPED_TRACE("a folder named timetable.dat");
    ASSERT_EQ(std::system("rm -rf se/ogg/*"), 0);
    ASSERT_EQ(::mkdir("se/ogg/timetable.dat", 0777), 0);
    ClientRun run = RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
    EXPECT_EQ(run.encoded, (std::vector<bool>{true}));
    EXPECT_FALSE(run.saved);
    EXPECT_EQ(run.shown, test_support::Notice(message));
    EXPECT_EQ(dir_.Names("se/ogg"), (std::vector<std::string>{"se001.ogg", "timetable.dat"}));
  }
  {
    // Nothing changed: writing the same records again is not needed, and
    // failing to is no loss.
    SCOPED_TRACE("unchanged");
    ClientRun run = RunClient({{"se\\", "ogg", 40}}, {});
    EXPECT_TRUE(run.saved);
    EXPECT_EQ(run.shown, "");
  }
}

// The timetable is written as the run goes: the first encoded file's record
// is on disk at once, long before the client is destroyed.
TEST_F(OggEncoderTest, TimetableIsWrittenAsTheRunGoes) {
  WriteWav("se/se001.wav", 200, 1700000001);
  WriteWav("se/se002.wav", 200, 1700000002);
  dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
  CLinkScript script;
  ASSERT_TRUE(script.Load("Dir.hed"));
  COggEncoder encoder;
  ASSERT_TRUE(encoder.Init(script));
  ASSERT_TRUE(encoder.Encode("se\\", "se\\ogg\\", "se001.wav", 40));
  EXPECT_FALSE(Exists("se/ogg/timetable.dat"));  // not yet due: nothing asked for it
  ASSERT_TRUE(encoder.SaveTimetableWhenDue());
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40));
  ASSERT_TRUE(encoder.Encode("se\\", "se\\ogg\\", "se002.wav", 40));
  ASSERT_TRUE(encoder.SaveTimetable());
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) +
                             Record("se002.wav", 1700000002, 0, 40));
}

}  // namespace
