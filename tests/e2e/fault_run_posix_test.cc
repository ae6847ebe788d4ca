// Whole runs of the built program under faults a user meets: a file-size
// limit, a link that fails, a timetable that cannot be saved, a kill in the
// middle of a run, two runs on one project. What must hold in every case:
// the program reports and ends with its exit code (never dies of a signal),
// and what it leaves is whole: the earlier volumes and table, or the new
// ones, never a mix and never a file cut short.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/project_lock.h"
#include "platform/replacement_set.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::Notice;

// A WAV of `frames` frames of a tone; `seed` makes files differ.
std::string Tone(uint32_t frames, uint32_t seed = 1) {
  return PcmWave(kStereo16, Synthesize(kStereo16, frames, 220 + 30 * seed, 0.3, seed));
}

// The program started in the background, its standard output and standard
// error on pipes.
class Program {
 public:
  // `in_child` runs in the child just before the program is executed with
  // the script `script`.
  // `options` come before the script.
  Program(const std::string& cwd, std::function<void()> in_child = nullptr,
          const std::string& script = "Dir.hed", const std::vector<std::string>& options = {}) {
    const std::string program = test_support::BinFolder() + "sonbinder";
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int in_fd = open("/dev/null", O_RDONLY);
      dup2(in_fd, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      // The program starts with every signal at its default, as from a shell.
      signal(SIGXFSZ, SIG_DFL);
      if (chdir(cwd.c_str()) != 0) _exit(127);
      if (in_child) in_child();
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
      argv.push_back(const_cast<char*>(script.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  // Reads until `text` has arrived on standard output (or standard error
  // when `from_stderr`); false after 60 s or at the end of both streams.
  bool WaitFor(const std::string& text, bool from_stderr = false) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((from_stderr ? err_text_ : out_text_).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome(1000)) return false;
    }
    return true;
  }
  // Sends `signal_number`, then reads both streams to their end and waits.
  void Signal(int signal_number) { kill(pid_, signal_number); }
  // The exit code, or 128 + the signal that ended the program.
  int Wait() {
    while (ReadSome(60000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

 private:
  // Reads what is there within `milliseconds`; false once both streams ended.
  bool ReadSome(int milliseconds) {
    struct pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (poll(fds, 2, milliseconds) <= 0) return out_ >= 0 || err_ >= 0;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      if (fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof(buf));
      if (n > 0) {
        (i == 0 ? out_text_ : err_text_).append(buf, static_cast<size_t>(n));
      } else {
        close(fd);
        fd = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  std::string out_text_;
  std::string err_text_;
};

// Every file under `folder` (relative names, sorted) with its bytes.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder,
                                                          const std::string& prefix = "") {
  std::vector<std::pair<std::string, std::string>> files;
  DIR* dir = opendir((folder + prefix).c_str());
  if (dir == nullptr) return files;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string relative = prefix + name;
    if (lstat((folder + relative).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (auto& file : Snapshot(folder, relative + "/")) files.push_back(file);
    } else {
      files.emplace_back(relative, test_support::ReadWholeFile(folder + relative));
    }
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.first);
  return names;
}

// A project with an "ogg" row (se\) and a "wav" row (sys\).
class FaultRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(dir_.Path("se").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir_.Path("sys").c_str(), 0777), 0);
    for (int i = 1; i <= 3; ++i) dir_.Write("se/se00" + std::to_string(i) + ".wav", Tone(4410, i));
    dir_.Write("sys/sys001.wav", Tone(4410, 7));
    dir_.Write("Dir.hed",
               "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
               "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
  }
  // se004.wav to se030.wav, half a second each, behind the three short
  // files: a run is still encoding them well after its first result line.
  // Files enough that a run encoding them on one thread (kOneThread) is
  // still encoding when its first result lines reach the pipe, which takes
  // them in blocks.
  void AddLongerFiles() {
    for (int i = 4; i <= 30; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "se/se%03d.wav", i);
      dir_.Write(name, Tone(88200, i));
    }
  }
  const std::vector<std::string> kOneThread = {"--jobs", "1"};
  // A run to its end without any fault.
  void RunClean() {
    Program run(dir_.path());
    ASSERT_EQ(run.Wait(), 0) << run.err();
    ASSERT_EQ(run.err(), "");
  }

  test_support::TempFolder dir_;
};

// A file-size limit (`ulimit -f`) stands for a full disk: the first write
// past it fails. The program reports it, ends with exit code 1, and leaves
// nothing cut short: the earlier outputs stand as they were.
TEST_F(FaultRunTest, AWritePastTheFileSizeLimitFailsTheRunNotTheProgram) {
  RunClean();
  struct Case {
    const char* what;
    std::function<void(test_support::TempFolder&)> change;
    rlim_t limit;
    std::string message;  // the first notice on standard error (CP932)
    // The files the run writes anew all the same (the rest stay as they were).
    std::vector<std::string> rewritten;
  } cases[] = {
      // se003.wav is encoded again; then the new volume B (the WAV row) is
      // larger than the limit. The new Ogg file and its record are kept:
      // the timetable is written after the failed link.
      {"in the link",
       [](test_support::TempFolder& dir) {
         dir.Write("se/se003.wav", Tone(4410, 10));
         dir.Write("sys/sys001.wav", Tone(200000, 8));
       },
       400000,
       "リンクに失敗しました。ファイルの読み書きができません",
       {"se/ogg/se003.ogg", "se/ogg/timetable.dat"}},
      // The Ogg file of a long sound is larger than the limit.
      {"in an Ogg file",
       [](test_support::TempFolder& dir) { dir.Write("se/se002.wav", Tone(441000, 9)); },
       20000,
       "CMemoryFile::Save(",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(dir_);
    auto before = Snapshot(dir_.path());
    const rlim_t limit = c.limit;
    Program run(dir_.path(), [limit] {
      struct rlimit r = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
    });
    EXPECT_EQ(run.Wait(), 1) << run.err();
    EXPECT_EQ(run.err().rfind(Notice(c.message).substr(0, Notice(c.message).size() - 1), 0), 0u)
        << run.err();
    // Nothing new beside the sources, nothing cut short: the earlier
    // volumes, table, Ogg files and timetable are exactly as they were,
    // but for the files written anew.
    auto after = Snapshot(dir_.path());
    EXPECT_EQ(Names(after), Names(before));
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
      const bool rewritten =
          std::find(c.rewritten.begin(), c.rewritten.end(), before[i].first) != c.rewritten.end();
      EXPECT_EQ(after[i].second != before[i].second, rewritten) << before[i].first;
    }
  }
}

// A run killed without warning (SIGKILL) keeps the records of what it
// encoded up to its last second: the next run encodes only the rest.
TEST_F(FaultRunTest, AKilledRunKeepsTheTimetableOfWhatItEncoded) {
  AddLongerFiles();
  {
    Program run(dir_.path(), nullptr, "Dir.hed", kOneThread);
    // The first file's record is written as soon as it is encoded, before
    // its result line.
    ASSERT_TRUE(run.WaitFor("00:[se001.ogg(00001)]"));
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
  }
  const std::string timetable = dir_.Read("se/ogg/timetable.dat");
  ASSERT_GE(timetable.size(), 4u + 22);
  ASSERT_EQ((timetable.size() - 4) % 22, 0u);  // records of nine-byte names, none cut short
  EXPECT_EQ(timetable.substr(4, 10), std::string("se001.wav") + '\0');
  // Every record names a WAV file whose Ogg file is complete and stays.
  std::vector<std::pair<std::string, struct timespec>> kept;
  for (size_t at = 4; at < timetable.size(); at += 22) {
    const std::string ogg = "se/ogg/" + timetable.substr(at, 5) + ".ogg";
    EXPECT_EQ(dir_.Read(ogg).substr(0, 4), "OggS") << ogg;
    struct stat st;
    ASSERT_EQ(stat(dir_.Path(ogg).c_str(), &st), 0);
    kept.emplace_back(ogg, st.st_mtim);
  }
  // The next run encodes none of the recorded files again.
  Program second(dir_.path());
  EXPECT_EQ(second.Wait(), 0) << second.err();
  const std::string after = dir_.Read("se/ogg/timetable.dat");
  EXPECT_EQ(after.size(), 4u + 30 * 22);
  EXPECT_EQ(after.substr(0, timetable.size()), timetable);
  for (const auto& ogg : kept) {
    struct stat st;
    ASSERT_EQ(stat(dir_.Path(ogg.first).c_str(), &st), 0);
    EXPECT_TRUE(st.st_mtim.tv_sec == ogg.second.tv_sec && st.st_mtim.tv_nsec == ogg.second.tv_nsec)
        << ogg.first;
  }
}

// A second run on a project that a run is writing waits for it, says so,
// and then does its work; interrupted while it waits, it ends with exit
// code 3 having written nothing.
TEST_F(FaultRunTest, ASecondRunWaitsForTheFirstOne) {
  const std::string waiting = Notice("別のsonBinderがこのフォルダで実行中です。終了を待っています");
  platform::ProjectLock first;
  ASSERT_EQ(first.TryLock(dir_.Path("sonBinder.lock").c_str()),
            platform::ProjectLock::Result::kLocked);
  {
    Program second(dir_.path());
    ASSERT_TRUE(second.WaitFor(waiting, true));
    second.Signal(SIGINT);
    EXPECT_EQ(second.Wait(), 3);
    EXPECT_EQ(second.err(), waiting + Notice("実行を中断しました"));
    EXPECT_EQ(dir_.Names("se"), (std::vector<std::string>{"se001.wav", "se002.wav", "se003.wav"}));
  }
  Program second(dir_.path());
  ASSERT_TRUE(second.WaitFor(waiting, true));
  // Nothing is written while the first run holds the project.
  EXPECT_EQ(second.out(), "");
  EXPECT_EQ(dir_.Names("se"), (std::vector<std::string>{"se001.wav", "se002.wav", "se003.wav"}));
  first.Unlock();
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(second.err(), waiting);
  EXPECT_EQ(dir_.Names("se/ogg"),
            (std::vector<std::string>{"se001.ogg", "se002.ogg", "se003.ogg", "timetable.dat"}));
}

// Temporary files are new files of names of their own: links planted at
// the names a run might take (here those of an earlier version, name +
// ".tmp") are never written through, and the run goes to its end.
TEST_F(FaultRunTest, LinksPlantedBesideTheOutputsAreNeverWrittenThrough) {
  ASSERT_EQ(mkdir(dir_.Path("se/ogg").c_str(), 0777), 0);
  dir_.Write("outside", "not the run's");
  const std::string outside = dir_.Path("outside");
  for (const char* planted : {"se/ogg/se001.ogg.tmp", "se/ogg/timetable.dat.tmp", "seWA.qpk.tmp",
                              "seWB.qpk.tmp", "seWA.wai.tmp", "seWA.txt"}) {
    ASSERT_EQ(symlink(outside.c_str(), dir_.Path(planted).c_str()), 0) << planted;
  }
  Program run(dir_.path());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(dir_.Read("outside"), "not the run's");
  EXPECT_EQ(dir_.Read("seWA.qpk").substr(0, 1), std::string(1, '\x01'));
  EXPECT_EQ(dir_.Read("seWA.wai").substr(0, 3), "XI2");
}

// A second interrupt ends the program at once; it says so all the same,
// and whatever it leaves is whole.
TEST_F(FaultRunTest, ASecondInterruptEndsTheRunAtOnceAndSaysSo) {
  AddLongerFiles();
  Program run(dir_.path(), nullptr, "Dir.hed", kOneThread);
  ASSERT_TRUE(run.WaitFor("00:[se001.ogg(00001)]"));
  run.Signal(SIGINT);
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 3);
  // The log reaches the pipe in blocks: by the time the first file's line
  // is read the run may be linking already, which tells its own interrupt.
  const bool told =
      run.err().rfind(Notice("実行を中断しました"), 0) == 0 ||
      run.err().rfind(Notice("リンクを中断しました。以前のボリュームはそのままです"), 0) == 0;
  EXPECT_TRUE(told) << run.err();
  // No volume, no table; the timetable, if any, holds whole records.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Dir.hed", "se", "sonBinder.lock", "sys"}));
  EXPECT_EQ((dir_.Read("se/ogg/timetable.dat").size() + 18) % 22, 0u);
}

// The inode and modification time of a file: the same file, untouched.
struct FileIdentity {
  ino_t inode = 0;
  struct timespec time = {};
  bool operator==(const FileIdentity& o) const {
    return inode == o.inode && time.tv_sec == o.time.tv_sec && time.tv_nsec == o.time.tv_nsec;
  }
};
FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id.inode = st.st_ino;
    id.time = st.st_mtim;
  }
  return id;
}

bool Chattr(const std::string& flag, const std::string& path) {
  return std::system(("chattr " + flag + " '" + path + "' 2>/dev/null").c_str()) == 0;
}

// The outputs of a run that a user relies on standing together.
const char* const kSetNames[] = {"seWA.qpk", "seWB.qpk", "seWA.wai"};

// One file of the set that cannot be replaced (here marked immutable, as a
// file the system refuses to replace) or a folder where a volume goes: the
// run says which and why, ends with exit code 1, and every file of the
// earlier set stands as it was, byte for byte and the same file.
TEST_F(FaultRunTest, AVolumeOrTableThatCannotBeReplacedLeavesTheEarlierSetWhole) {
  struct Case {
    const char* what;
    const char* blocked;  // one of kSetNames
    bool folder;          // a non-empty folder takes its place, else chattr +i
    const char* message;
  } cases[] = {
      {"an immutable second volume", "seWB.qpk", false,
       "[seWB.qpk]を置き換えられません。アクセスが拒否されました。"
       "以前のボリュームとテーブルはそのままです"},
      {"an immutable table", "seWA.wai", false,
       "[seWA.wai]を置き換えられません。アクセスが拒否されました。"
       "以前のボリュームとテーブルはそのままです"},
      {"a folder at the second volume's name", "seWB.qpk", true,
       // The file last named is the last one stored before.
       "リンクに失敗しました。ファイルの読み書きができません(ボリューム[seWB.qpk] "
       "ファイル[se\\ogg\\se003.ogg])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ClearFolder(dir_.path());
    SetUp();
    RunClean();
    // A file more in one row: every file of the set would be new.
    dir_.Write("sys/sys002.wav", Tone(4410, 12));
    if (c.folder) {
      ASSERT_EQ(unlink(dir_.Path(c.blocked).c_str()), 0);
      ASSERT_EQ(mkdir(dir_.Path(c.blocked).c_str(), 0777), 0);
      dir_.Write(std::string(c.blocked) + "/inside", "x");
    } else if (!Chattr("+i", dir_.Path(c.blocked))) {
      GTEST_SKIP() << "no immutable files here";
    }
    std::vector<std::pair<std::string, std::string>> bytes;
    std::vector<FileIdentity> ids;
    for (const char* name : kSetNames) {
      bytes.emplace_back(name, c.folder && name == std::string(c.blocked) ? "" : dir_.Read(name));
      ids.push_back(IdentityOf(dir_.Path(name)));
    }
    const std::vector<std::string> names = dir_.Names();

    Program run(dir_.path());
    const int exit_code = run.Wait();
    if (!c.folder) Chattr("-i", dir_.Path(c.blocked));
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(run.err(), Notice(c.message));
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (c.folder && bytes[i].first == c.blocked) continue;
      EXPECT_EQ(dir_.Read(bytes[i].first), bytes[i].second) << bytes[i].first;
      EXPECT_TRUE(IdentityOf(dir_.Path(bytes[i].first)) == ids[i]) << bytes[i].first;
    }
    EXPECT_EQ(dir_.Names(), names);  // no temporary, backup or journal stays
  }
}

// A run killed after any of the renames that put its set in place (a kill
// or a power cut at that moment; the test stops the program there) leaves a
// journal, and the next run completes the set before it does anything else:
// it ends with exit code 0, with the new set whole and nothing left over.
TEST_F(FaultRunTest, ARunKilledWhilePuttingTheSetInPlaceIsCompletedByTheNextRun) {
  // Both volumes change (the table's bytes do not): two standing files
  // moved aside, two renamed into place.
  for (int renames = 1; renames <= 4; ++renames) {
    SCOPED_TRACE(renames);
    test_support::ClearFolder(dir_.path());
    SetUp();
    RunClean();
    const std::vector<std::string> names = dir_.Names();
    const std::string changed = Tone(4410, 12);
    dir_.Write("se/se001.wav", Tone(4410, 11));
    dir_.Write("sys/sys001.wav", changed);
    {
      Program killed(dir_.path(), [renames] {
        setenv("SONBINDER_TEST_STOP_AFTER_RENAMES", std::to_string(renames).c_str(), 1);
      });
      EXPECT_EQ(killed.Wait(), 137);
    }
    ASSERT_TRUE(test_support::PathExists(dir_.Path("sonBinder.Dir.hed.journal")));
    Program next(dir_.path());
    EXPECT_EQ(next.Wait(), 0) << next.err();
    EXPECT_EQ(next.err(), "");
    EXPECT_EQ(dir_.Names(), names);
    // The second volume stores the changed source whole.
    EXPECT_NE(dir_.Read("seWB.qpk").find(changed), std::string::npos);
    EXPECT_EQ(dir_.Read("seWA.wai").substr(0, 3), "XI2");
  }
}

// Two scripts in one folder, each with an archive of its own: a run of one
// killed while it puts its set in place leaves a journal of its script's
// name, which a run of the other script meanwhile neither follows, refuses
// nor overwrites, and whose files its cleanup leaves; the next run of the
// first completes its set. The one journal that earlier versions shared
// among all scripts ("sonBinder.journal") is completed the same way, by
// the run of the script whose files it records.
TEST_F(FaultRunTest, TwoScriptsInOneFolderEachCompleteTheirOwnSet) {
  ASSERT_EQ(mkdir(dir_.Path("ot").c_str(), 0777), 0);
  dir_.Write("ot/ot001.wav", Tone(4410, 20));
  dir_.Write("B.hed", "\"#SonBinder\"\r\n\"otWA.QPK\"\r\n\"a\", 1, \"ot\\\", \"wav\", 0, 0\r\n");
  struct Case {
    const char* killed;   // the script whose run is killed
    const char* other;    // the script run meanwhile
    const char* journal;  // the journal the killed run leaves
    const char* left_as;  // where the test moves it (a run of an earlier version)
    const char* source;   // a source of the killed script's second volume
    const char* volume;   // that volume
  } cases[] = {
      {"Dir.hed", "B.hed", "sonBinder.Dir.hed.journal", nullptr, "sys/sys001.wav", "seWB.qpk"},
      {"B.hed", "Dir.hed", "sonBinder.B.hed.journal", nullptr, "ot/ot001.wav", "otWA.qpk"},
      {"B.hed", "Dir.hed", "sonBinder.B.hed.journal", "sonBinder.journal", "ot/ot001.wav",
       "otWA.qpk"},
  };
  uint32_t seed = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.killed) + (c.left_as ? " as " + std::string(c.left_as) : ""));
    for (const char* script : {"Dir.hed", "B.hed"}) {
      Program clean(dir_.path(), nullptr, script);
      ASSERT_EQ(clean.Wait(), 0) << clean.err();
    }
    const std::vector<std::string> names = dir_.Names();
    // Both scripts' sets change: a new source in each.
    const std::string changed = Tone(4410, ++seed);
    dir_.Write(c.source, changed);
    dir_.Write(std::string(c.killed) == "Dir.hed" ? "ot/ot001.wav" : "sys/sys001.wav",
               Tone(4410, ++seed));
    {
      Program killed(
          dir_.path(), [] { setenv("SONBINDER_TEST_STOP_AFTER_RENAMES", "1", 1); }, c.killed);
      ASSERT_EQ(killed.Wait(), 137);
    }
    std::string journal = c.journal;
    if (c.left_as != nullptr) {
      ASSERT_EQ(rename(dir_.Path(journal).c_str(), dir_.Path(c.left_as).c_str()), 0);
      journal = c.left_as;
    }
    const std::string text = dir_.Read(journal);
    std::vector<platform::JournalRecord> records;
    ASSERT_TRUE(platform::ParseReplacementJournal(text, &records));
    ASSERT_FALSE(records.empty());

    Program other(dir_.path(), nullptr, c.other);
    EXPECT_EQ(other.Wait(), 0) << other.err();
    EXPECT_EQ(other.err(), "");
    EXPECT_EQ(dir_.Read(journal), text);
    for (const platform::JournalRecord& record : records) {
      EXPECT_TRUE(test_support::PathExists(dir_.Path(record.replacement.temporary)))
          << record.replacement.temporary;
      if (!record.backup.empty()) {
        EXPECT_TRUE(test_support::PathExists(dir_.Path(record.backup))) << record.backup;
      }
    }

    Program next(dir_.path(), nullptr, c.killed);
    EXPECT_EQ(next.Wait(), 0) << next.err();
    EXPECT_EQ(next.err(), "");
    EXPECT_EQ(dir_.Names(), names);  // no journal, temporary or backup stays
    EXPECT_NE(dir_.Read(c.volume).find(changed), std::string::npos);
  }
}

// A volume or the table that a user has made a symbolic link (to a file in
// a game's folder, say) is replaced by a file of its own when the link
// writes it, with the rest of the set; the file the link points at stays as
// it was, and a notice names each link replaced. A link to a volume or
// table that stays current is left, and so is a link at a name the link
// does not write.
TEST_F(FaultRunTest, ASymbolicLinkAtAVolumesOrTheTablesNameIsReplacedByAFile) {
  struct Case {
    const char* what;
    std::function<void(test_support::TempFolder&)> change;
    std::vector<std::string> replaced;  // the links that become files
  } cases[] = {
      {"the second volume changes",
       [](test_support::TempFolder& dir) { dir.Write("sys/sys001.wav", Tone(4410, 40)); },
       {"seWB.qpk"}},
      // Every volume holds the link map, which changes with it.
      {"a file more: every volume and the table change",
       [](test_support::TempFolder& dir) { dir.Write("se/se004.wav", Tone(4410, 41)); },
       {"seWA.qpk", "seWB.qpk", "seWA.wai"}},
      {"nothing changes", [](test_support::TempFolder&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ClearFolder(dir_.path());
    SetUp();
    RunClean();
    ASSERT_EQ(mkdir(dir_.Path("game").c_str(), 0777), 0);
    std::vector<std::string> targets;
    for (const char* name : kSetNames) {
      const std::string target = std::string("game/") + name;
      ASSERT_EQ(rename(dir_.Path(name).c_str(), dir_.Path(target).c_str()), 0);
      ASSERT_EQ(symlink(target.c_str(), dir_.Path(name).c_str()), 0);
      targets.push_back(dir_.Read(target));
    }
    c.change(dir_);

    Program run(dir_.path());
    EXPECT_EQ(run.Wait(), 0) << run.err();
    std::string notices;
    for (const std::string& name : c.replaced) {
      notices += Notice("[" + name +
                        "]はシンボリックリンクでした。リンク先はそのままにして、"
                        "ファイルで置き換えました");
    }
    EXPECT_EQ(run.err(), notices);
    for (size_t i = 0; i < std::size(kSetNames); ++i) {
      const std::string name = kSetNames[i];
      SCOPED_TRACE(name);
      const bool replaced =
          std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end();
      struct stat st;
      ASSERT_EQ(lstat(dir_.Path(name).c_str(), &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), !replaced);
      EXPECT_EQ(S_ISREG(st.st_mode), replaced);
      // What the link pointed at is as it was, whatever happened to the link.
      EXPECT_EQ(dir_.Read("game/" + name), targets[i]);
      if (replaced) {
        EXPECT_NE(dir_.Read(name), targets[i]);
      }
    }
    EXPECT_EQ(dir_.Names("game"), (std::vector<std::string>{"seWA.qpk", "seWA.wai", "seWB.qpk"}));
  }
}

// The names a run's temporaries and backups take: eight letters and digits
// between the file's name and the extension.
bool LooksLikeATemporary(const std::string& name) {
  for (const char* extension : {".tmp", ".old", ".txt", ".wai"}) {
    const size_t tail = 9 + std::strlen(extension);
    if (name.size() <= tail ||
        name.compare(name.size() - std::strlen(extension), std::string::npos, extension) != 0) {
      continue;
    }
    const std::string letters = name.substr(name.size() - tail + 1, 8);
    if (name[name.size() - tail] == '.' &&
        letters.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
      return true;
    }
  }
  return false;
}

int CountTemporaries(const std::vector<std::pair<std::string, std::string>>& files) {
  int count = 0;
  for (const auto& file : files) {
    const size_t slash = file.first.rfind('/');
    count +=
        LooksLikeATemporary(slash == std::string::npos ? file.first : file.first.substr(slash + 1));
  }
  return count;
}

// Runs killed while they encode, and the temporaries and backups that
// killed runs leave at every stage: the next run removes them all, says
// nothing of it unless --verbose, and leaves a user's files alone.
TEST_F(FaultRunTest, TheNextRunRemovesWhatKilledRunsLeft) {
  AddLongerFiles();
  for (int kill = 1; kill <= 4; ++kill) {
    Program run(dir_.path(), nullptr, "Dir.hed", kOneThread);
    ASSERT_TRUE(run.WaitFor("[se00" + std::to_string(kill) + ".ogg"));
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
  }
  const std::vector<std::string> leftovers = {"se/ogg/se010.ogg.k3v9q0aa.tmp",
                                              "se/ogg/timetable.dat.00000000.tmp",
                                              "sys/ogg/timetable.dat.zzzzzzzz.tmp",
                                              "seWA.qpk.a1b2c3d4.tmp",
                                              "seWB.qpk.a1b2c3d4.old",
                                              "seWA.wai.abcdefgh.txt",
                                              "seWA.wai.abcdefgh.wai",
                                              "seWA.wai.abcdefgh.wai.12345678.tmp",
                                              "seWA.wai.99999999.old",
                                              "sonBinder.journal.qwertyui.tmp"};
  const std::vector<std::string> users = {"a.tmp", "seWA.qpk.12345678.tmp.bak", "se/ogg/notes.txt",
                                          "seWA.qpk.1234567.tmp"};
  ASSERT_EQ(mkdir(dir_.Path("sys/ogg").c_str(), 0777), 0);
  for (const std::string& name : leftovers) dir_.Write(name, "left by a killed run");
  for (const std::string& name : users) dir_.Write(name, "a user's");
  ASSERT_EQ(mkdir(dir_.Path("seWC.qpk.12345678.tmp").c_str(), 0777), 0);  // a folder stays
  const int before = CountTemporaries(Snapshot(dir_.path()));
  ASSERT_GE(before, static_cast<int>(leftovers.size()));

  // A plain run removes them and prints nothing new.
  test_support::ProgramRun plain = test_support::RunProgram({"Dir.hed"}, dir_.path());
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(CountTemporaries(Snapshot(dir_.path())), 0);
  for (const std::string& name : users) EXPECT_EQ(dir_.Read(name), "a user's") << name;
  EXPECT_TRUE(test_support::IsExistingFolder(dir_.Path("seWC.qpk.12345678.tmp")));

  // --verbose tells the count in the summary; with nothing to remove, no line.
  for (const std::string& name : leftovers) dir_.Write(name, "left by a killed run");
  test_support::ProgramRun verbose =
      test_support::RunProgram({"--verbose", "Dir.hed"}, dir_.path());
  EXPECT_EQ(verbose.exit_code, 0);
  EXPECT_NE(
      verbose.err.find("\n  table seWA.wai current\n  removed " + std::to_string(leftovers.size()) +
                       " leftover temporary files\n  elapsed "),
      std::string::npos)
      << verbose.err;
  test_support::ProgramRun again = test_support::RunProgram({"--verbose", "Dir.hed"}, dir_.path());
  EXPECT_EQ(again.err.find("leftover"), std::string::npos) << again.err;
  EXPECT_EQ(CountTemporaries(Snapshot(dir_.path())), 0);
}

// Another run of the program may be writing a temporary: a run of this
// project holds the project lock, so the next run waits before it looks at
// any file, and removes the temporary only once that run has ended.
TEST_F(FaultRunTest, ATemporaryOfARunningInstanceIsNeverTouched) {
  RunClean();
  platform::ProjectLock first;
  ASSERT_EQ(first.TryLock(dir_.Path("sonBinder.lock").c_str()),
            platform::ProjectLock::Result::kLocked);
  const std::string in_flight = "se/ogg/se002.ogg.inflight.tmp";
  dir_.Write(in_flight, "being written");
  Program second(dir_.path());
  ASSERT_TRUE(
      second.WaitFor(Notice("別のsonBinderがこのフォルダで実行中です。終了を待っています"), true));
  // Let the waiting run try the lock a few times.
  usleep(600 * 1000);
  EXPECT_EQ(dir_.Read(in_flight), "being written");
  first.Unlock();
  EXPECT_EQ(second.Wait(), 0) << second.err();
  // The run that wrote it is gone: now it is a leftover.
  EXPECT_FALSE(test_support::Exists(dir_.Path(in_flight)));
}

// A folder outside the project ("..\shared\") may be another project's,
// whose runs hold their own lock: a temporary there is removed only when
// it has not been written for a day.
TEST(LeftoverRunTest, OutsideTheProjectOnlyOldTemporariesAreRemoved) {
  test_support::TempFolder dir;
  for (const char* folder : {"project", "shared", "shared/ogg"}) {
    ASSERT_EQ(mkdir(dir.Path(folder).c_str(), 0777), 0);
  }
  dir.Write("shared/se001.wav", Tone(4410));
  dir.Write("project/Dir.hed",
            "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"..\\shared\\\", \"ogg\", 40, 0\r\n");
  dir.Write("shared/ogg/a.ogg.aaaaaaaa.tmp", "another project's, being written");
  dir.Write("shared/ogg/b.ogg.bbbbbbbb.tmp", "left two days ago");
  ASSERT_TRUE(test_support::SetModificationTime(dir.Path("shared/ogg/b.ogg.bbbbbbbb.tmp"),
                                                time(nullptr) - 2 * 24 * 3600, 0));
  test_support::ProgramRun run =
      test_support::RunProgram({"--verbose", "Dir.hed"}, dir.Path("project"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("\n  removed 1 leftover temporary file\n"), std::string::npos) << run.err;
  EXPECT_EQ(dir.Read("shared/ogg/a.ogg.aaaaaaaa.tmp"), "another project's, being written");
  EXPECT_FALSE(test_support::Exists(dir.Path("shared/ogg/b.ogg.bbbbbbbb.tmp")));
}

// A journal in the script folder that names files of another kind than the
// link's own (planted, or edited by hand) is never followed: the run ends
// with exit code 1 and says so before it writes anything, and every file it
// names is left as it was.
TEST_F(FaultRunTest, AJournalNamingOtherFilesIsRefusedAndNothingIsRenamedOrRemoved) {
  RunClean();
  dir_.Write("precious.txt", "keep me");
  dir_.Write("seWA.qpk.k3v9q0aa.tmp", "planted");
  const std::string journal =
      platform::ReplacementJournalText({{{"seWA.qpk.k3v9q0aa.tmp", "seWA.qpk"}, "precious.txt"}});
  dir_.Write("sonBinder.journal", journal);
  const std::string volume = dir_.Read("seWA.qpk");
  const FileIdentity id = IdentityOf(dir_.Path("seWA.qpk"));
  const std::vector<std::string> names = dir_.Names();

  Program run(dir_.path());
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.err(), Notice("[sonBinder.journal]に、このリンクのものではないファイルが記録"
                              "されています。前回のリンクを完了できません"));
  EXPECT_EQ(dir_.Read("precious.txt"), "keep me");
  EXPECT_EQ(dir_.Read("seWA.qpk"), volume);
  EXPECT_TRUE(IdentityOf(dir_.Path("seWA.qpk")) == id);
  EXPECT_EQ(dir_.Read("sonBinder.journal"), journal);
  EXPECT_EQ(dir_.Names(), names);
}

}  // namespace
