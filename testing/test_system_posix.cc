/*
 * Implements the test helpers with POSIX calls, passing file names on as they are. Both ways to
 * run a program go through StartChild, which forks, points the child's standard streams at files
 * and replaces the child with the program. RunProgram waits for the end and reads the files back
 * at once, while BackgroundProgram keeps the pid and the file names in its State, so that a test
 * can poll, read and interrupt until the destructor cleans up.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file_system.h"
#include "testing/test_system.h"

namespace test_support {

std::string MakeTemporaryFolder() {
  char pattern[] = "/tmp/sonbinder_test_XXXXXX";
  // mkdtemp replaces the X's in `pattern` itself, so the array must be writable; the folder is
  // open to its owner only.
  char* made = ::mkdtemp(pattern);
  return made == nullptr ? std::string() : std::string(made) + "/";
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  // Runs rm directly rather than through a shell, so spaces and quotes in `path` need no escaping,
  // and "--" keeps a leading '-' from being read as an option. Waiting for the child means the
  // tree is dealt with before the caller goes on.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("rm", "rm", "-rf", "--", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

FILE* OpenSystemFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}
bool CreateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }
bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }
bool RemovePlainFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
  // Read-only clears all three write bits, but writable sets only the owner's: 0664 becomes 0444
  // and then 0644.
  const mode_t mode = read_only ? (st.st_mode & ~writable) : (st.st_mode | S_IWUSR);
  return ::chmod(path.c_str(), mode & 07777) == 0;
}

bool ResizeFile(const std::string& path, uint64_t size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as existing;
  // IsExistingFolder uses stat and looks at the target.
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsExistingFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SetModificationTime(const std::string& path, int64_t seconds, int32_t nanoseconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = nanoseconds;
  // utimensat takes the access time first and the modification time second; both get the same
  // value here.
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

uint64_t ModificationFileTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return platform::kUnixEpochAsFileTime +
         static_cast<uint64_t>(st.st_mtim.tv_sec) * platform::kFileTimeTicksPerSecond +
         static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

std::vector<FolderEntry> ListEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The type comes from stat rather than from the directory entry, so a link to a folder is
    // listed as a folder. A doubled '/' does no harm when `folder` already ends in one.
    entries.push_back({name, IsExistingFolder(folder + "/" + name)});
  }
  ::closedir(dir);
  return entries;
}

void ClearFolder(const std::string& path) {
  for (const FolderEntry& e : ListEntries(path)) RemoveTree(path + "/" + e.name);
}

bool GetWorkingFolder(std::string* folder) {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof(here)) == nullptr) return false;
  *folder = here;
  return true;
}

bool SetWorkingFolder(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

void SetEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

const void* MakeUnreadablePage() {
  void* page = ::mmap(nullptr, static_cast<size_t>(::sysconf(_SC_PAGESIZE)), PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the null that
  // callers test for.
  return page == MAP_FAILED ? nullptr : page;
}

void ReleaseUnreadablePage(const void* page) {
  if (page != nullptr) {
    ::munmap(const_cast<void*>(page), static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
  }
}

std::string BinFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  // "/a/bin/tests" gives "/a/bin/"; on failure the path is empty, rfind gives npos, npos + 1 wraps
  // to 0, and the result is empty.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1);
}

std::string ProgramFileName() { return "sonbinder"; }
std::string ProgramPath() { return BinFolder() + ProgramFileName(); }
std::string ComponentFileName(const std::string& base) { return base + ".so"; }

bool CopyPlainFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  char buf[65536];
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof(buf), in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  // fclose stands first so that it runs even after a failed write. It also flushes the last
  // buffered bytes, so a full disk may show only here.
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  // A copied program must stay runnable.
  struct stat st;
  if (ok && ::stat(from.c_str(), &st) == 0) ::chmod(to.c_str(), st.st_mode & 07777);
  return ok;
}

// Starts `program` with `args` in `cwd` (empty: this one), reading
// /dev/null and writing to `out_fd` and `err_fd`; the child's pid.
static pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                        const std::string& cwd, int out_fd, int err_fd) {
  // Only the child enters the block below, and it must leave through execv or _exit: returning
  // would let a second copy of the test run on. Exit code 127 stands for a folder that could not
  // be entered or a program that could not be run.
  const pid_t pid = ::fork();
  if (pid == 0) {
    int in_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    // This comes before execv, so a relative `program` is looked up from `cwd`, not from the
    // test's own folder.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                      std::string program) {
  ProgramRun run;
  if (program.empty()) program = ProgramPath();
  char out_name[] = "/tmp/sonbinder_out_XXXXXX";
  char err_name[] = "/tmp/sonbinder_err_XXXXXX";
  // Files take the output instead of pipes, so a program that writes a lot never blocks on a full
  // pipe while the test waits for it to end.
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  pid_t pid = StartChild(program, args, cwd, out_fd, err_fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program killed by a signal reports 128 plus the signal's number, as shells do: SIGKILL (9)
  // gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child's descriptors share their file offset with these, so after the run the offset stands
  // behind the program's output and must go back to 0 before reading.
  auto slurp = [](int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
  };
  run.out = slurp(out_fd);
  run.err = slurp(err_fd);
  ::unlink(out_name);
  ::unlink(err_name);
  return run;
}

// A negative `exit_code` means the child has not been reaped yet. Once Wait has stored a code, the
// system may give the pid to another process, so the destructor and Interrupt check this field
// before they send a signal.
struct BackgroundProgram::State {
  pid_t pid = -1;
  int exit_code = -1;
  std::string out_name;
  std::string err_name;
};

BackgroundProgram::BackgroundProgram() : state_(new State) {}

BackgroundProgram::~BackgroundProgram() {
  if (state_->pid > 0 && state_->exit_code < 0) {
    ::kill(state_->pid, SIGKILL);
    // Reaps the killed child, which would otherwise stay a zombie until the test process ends.
    int status = 0;
    ::waitpid(state_->pid, &status, 0);
  }
  if (!state_->out_name.empty()) ::unlink(state_->out_name.c_str());
  if (!state_->err_name.empty()) ::unlink(state_->err_name.c_str());
  delete state_;
}

bool BackgroundProgram::Start(const std::vector<std::string>& args, const std::string& cwd,
                              std::string program) {
  if (program.empty()) program = ProgramPath();
  char out_name[] = "/tmp/sonbinder_out_XXXXXX";
  char err_name[] = "/tmp/sonbinder_err_XXXXXX";
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) return false;
  // The names are stored before the fork, so the destructor removes the files even when the start
  // fails. The parent's descriptors can be closed after it, as the child holds its own.
  state_->out_name = out_name;
  state_->err_name = err_name;
  pid_t pid = StartChild(program, args, cwd, out_fd, err_fd);
  ::close(out_fd);
  ::close(err_fd);
  state_->pid = pid;
  return pid > 0;
}

std::string BackgroundProgram::Out() const { return ReadWholeFile(state_->out_name); }
std::string BackgroundProgram::Err() const { return ReadWholeFile(state_->err_name); }

bool BackgroundProgram::Interrupt() {
  return state_->pid > 0 && state_->exit_code < 0 && ::kill(state_->pid, SIGINT) == 0;
}

unsigned long BackgroundProgram::Pid() const {
  return state_->pid > 0 ? static_cast<unsigned long>(state_->pid) : 0;
}

int BackgroundProgram::Wait(int milliseconds) {
  if (state_->pid <= 0) return -1;
  // Polls every 10 ms, checking before the time limit: Wait(0) looks exactly once, and Wait(20)
  // looks at 0, 10 and 20 ms with two sleeps between. A stored exit code skips the loop, so later
  // calls return it without waiting on a reaped pid.
  for (int waited = 0; state_->exit_code < 0; waited += 10) {
    int status = 0;
    const pid_t done = ::waitpid(state_->pid, &status, WNOHANG);
    if (done == state_->pid) {
      state_->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (waited >= milliseconds) break;
    ::usleep(10000);
  }
  return state_->exit_code;
}

}  // namespace test_support
