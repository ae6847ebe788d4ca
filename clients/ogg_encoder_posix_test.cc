// What needs POSIX: a file size limit standing for a full disk.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "clients/ogg_encoder_test_fixture.h"
#include "platform/file_size_limit.h"

namespace {

class OggEncoderTestPosix : public OggEncoderTest {
 protected:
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
};

TEST_F(OggEncoderTestPosix, FailedOggWriteLeavesNoFileAndNoRecord) {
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
  ASSERT_TRUE(test_support::CreateFolder("se/ogg/se001.ogg"));
  ClientRun blocked = RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_EQ(blocked.encoded, (std::vector<bool>{false}));
  EXPECT_EQ(dir_.Names("se/ogg"),
            (std::vector<std::string>{"se001.ogg", "se002.ogg", "timetable.dat"}));
  EXPECT_EQ(Timetable().find("se001.wav"), std::string::npos);
}

// A timetable that cannot be written is told once, and the run learns of
// it (the next run would encode the new files again); the old file stays.
TEST_F(OggEncoderTestPosix, TimetableThatCannotBeWrittenIsReportedOnce) {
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
    test_support::ClearFolder("se/ogg");
    ASSERT_TRUE(test_support::CreateFolder("se/ogg/timetable.dat"));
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

}  // namespace
