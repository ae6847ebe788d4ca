#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The system side of the test helpers, one backend per system, so that a
// test builds and runs on both. Paths are the system's names as UTF-8, and
// '/' separates folders on both systems.
namespace test_support {

// A fresh, empty folder for one test, ending in '/'; empty on failure.
std::string MakeTemporaryFolder();
// Removes the file or folder `path`, a folder with everything in it.
void RemoveTree(const std::string& path);
// Removes everything in the folder `path`, leaving the folder.
void ClearFolder(const std::string& path);

FILE* OpenSystemFile(const std::string& path, const char* mode);
// Everything left to read in `f`, which is then closed; empty when `f` is
// null.
std::string ReadToEndAndClose(FILE* f);
// The whole contents of the file at `system_path`; empty when it is missing.
std::string ReadWholeFile(const std::string& system_path);
bool CreateFolder(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
bool RemovePlainFile(const std::string& path);
// Marks the file read-only as a user would (Windows: the read-only
// attribute; POSIX: every write permission off), or writable again.
bool SetReadOnly(const std::string& path, bool read_only);
// Cuts or extends the file to `size` bytes.
bool ResizeFile(const std::string& path, uint64_t size);
bool PathExists(const std::string& path);
bool IsExistingFolder(const std::string& path);
// Sets the last modification time: seconds since 1970 and nanoseconds (on
// Windows rounded down to the file system's 100 ns).
bool SetModificationTime(const std::string& path, int64_t seconds, int32_t nanoseconds);
// The last modification time as a Windows file time (100 ns units since
// 1601-01-01 UTC), as the program reads it; 0 when `path` is missing.
uint64_t ModificationFileTime(const std::string& path);

// The entries of `folder` (without "." and ".."), unsorted.
struct FolderEntry {
  std::string name;
  bool is_folder;
};
std::vector<FolderEntry> ListEntries(const std::string& folder);

bool GetWorkingFolder(std::string* folder);
bool SetWorkingFolder(const std::string& folder);

// Both change what the program and the components read with getenv.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// A page of memory that any read crashes on, for a test that shows a
// pointer is never followed; null when none can be made.
const void* MakeUnreadablePage();
void ReleaseUnreadablePage(const void* page);

// The folder of the running test executable (bin/, where the program and
// the components are), ending in '/'.
std::string BinFolder();
// The console program beside the tests: bin/sonbinder, on Windows
// bin/sonbinder-console.exe.
std::string ProgramPath();
// The file name of that program ("sonbinder", "sonbinder-console.exe"), and
// of the component the program knows as "<base>.dll" ("<base>.so" on POSIX).
std::string ProgramFileName();
std::string ComponentFileName(const std::string& base);
// Copies a plain file; false when it cannot be read or written whole.
bool CopyPlainFile(const std::string& from, const std::string& to);

// What a run of the program gave.
struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `program` (default: ProgramPath()) with `args` in `cwd` (default:
// the current folder), standard input empty, and collects its standard
// output and standard error. The program sees the arguments joined by
// single spaces, as the text after its name.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& cwd = "",
                      std::string program = "");

// A program left running while a test acts on its files (the watch mode):
// its standard output and error go to files that the test reads as they
// grow. Started by StartProgram; the program is ended (killed) by the
// destructor if it still runs.
class BackgroundProgram {
 public:
  BackgroundProgram();
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Starts `program` (default: ProgramPath()) with `args` in `cwd`, as
  // RunProgram would. False when it could not be started.
  bool Start(const std::vector<std::string>& args, const std::string& cwd,
             std::string program = "");
  // What the program wrote so far.
  std::string Out() const;
  std::string Err() const;
  // Asks the program to stop as the user would with Ctrl+C: SIGINT on POSIX;
  // on Windows Ctrl+Break to its own process group. False when that could
  // not be sent.
  bool Interrupt();
  // Waits at most `milliseconds` for the program to end: its exit code, or
  // -1 when it still runs.
  int Wait(int milliseconds);
  // The process's identifier (0 before Start).
  unsigned long Pid() const;

 private:
  struct State;
  State* state_;
};

}  // namespace test_support
