/*
 * Implements the test helpers with the wide-character Windows calls, converting names from UTF-8
 * on the way in and back to UTF-8 on the way out. Both ways to run a program open inheritable
 * files in a fresh temporary folder and hand them to StartChild as the standard streams.
 * RunProgram waits, reads the files and removes the folder, while BackgroundProgram keeps the
 * process handle and the folder in its State until the destructor. Handles to the output files
 * must be closed before their folder can be removed.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/file_system.h"
#include "testing/test_system.h"

namespace test_support {
namespace {

// Converts in two calls, the first only measuring: the two UTF-8 bytes of an e with an acute
// accent become one wide character. Empty text returns early because the system call treats a
// length of 0 as an error; a failed conversion also gives an empty string.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  }
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = static_cast<int>(wide.size());
  // The last two arguments must be null for CP_UTF8, which accepts no replacement character.
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &out[0], n, nullptr, nullptr);
  return out;
}

// Working byte by byte is right for UTF-8, where the value of '\\' never occurs inside a longer
// character.
std::string WithSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::wstring WithBackslashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
  // The TRUE makes the handle inheritable, without which the child could not use it as a standard
  // stream. The sharing flags let a test open the file for reading while the program still writes
  // to it.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

std::string ReadBack(const std::wstring& path) {
  return ReadToEndAndClose(::_wfopen(path.c_str(), L"rb"));
}

}  // namespace

std::string MakeTemporaryFolder() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the buffer size the call would have needed, not a length, and then
  // `base` holds no usable path.
  if (n == 0 || n > MAX_PATH) return std::string();
  // CreateDirectoryW fails when the name is taken, so success proves that the folder is new. The
  // process identifier keeps parallel test runs apart, and `attempt` separates calls within one
  // clock tick.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = std::wstring(base) + L"sonbinder_test_" +
                        std::to_wstring(::GetCurrentProcessId()) + L"_" +
                        std::to_wstring(::GetTickCount()) + L"_" + std::to_wstring(attempt);
    if (::CreateDirectoryW(path.c_str(), nullptr)) return WithSlashes(Utf8(path)) + "/";
  }
  return std::string();
}

void RemoveTree(const std::string& path) {
  // Trailing separators go so that the search pattern and the child paths get exactly one. A path
  // made only of separators ends up empty and is left alone.
  std::wstring folder = WithBackslashes(Wide(path));
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return;
  DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A plain file is deleted directly. Its attributes are reset first because DeleteFileW refuses a
  // read-only file, which SetReadOnly may have left behind.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(folder.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  // Empties the folder depth first, since RemoveDirectoryW takes only an empty one. The search
  // handle is closed before that call, as an open one would keep the folder from going away.
  HANDLE scan = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (scan != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // In a do-while loop `continue` jumps to the condition, so the search still moves on.
      // Without this test the recursion would enter the folder itself and its parent.
      if (name == L"." || name == L"..") continue;
      std::wstring full = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(Utf8(full));
      } else {
        ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(full.c_str());
      }
    } while (::FindNextFileW(scan, &found));
    ::FindClose(scan);
  }
  ::RemoveDirectoryW(folder.c_str());
}

FILE* OpenSystemFile(const std::string& path, const char* mode) {
  return ::_wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool CreateFolder(const std::string& path) {
  return ::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

bool RemoveEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(Wide(path).c_str()) != 0;
}

bool RemovePlainFile(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

bool SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD wanted = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                                 : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // FILE_ATTRIBUTE_NORMAL is how Windows spells "no attributes": a file whose only attribute was
  // read-only comes out as 0 and is given this value instead.
  return ::SetFileAttributesW(wide.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
}

bool ResizeFile(const std::string& path, uint64_t size) {
  // OPEN_EXISTING makes a missing file a failure instead of creating it.
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile puts the end at the current file position, so the pointer has to be moved first,
  // backwards to cut or past the end to extend.
  bool ok = ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
  ::CloseHandle(file);
  return ok;
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsExistingFolder(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SetModificationTime(const std::string& path, int64_t seconds, int32_t nanoseconds) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, so folders can be given a
  // time too.
  HANDLE file =
      ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Integer division drops what is below one tick: 250 nanoseconds add 2 ticks.
  uint64_t ticks = platform::kUnixEpochAsFileTime +
                   static_cast<uint64_t>(seconds) * platform::kFileTimeTicksPerSecond +
                   static_cast<uint64_t>(nanoseconds) / 100;
  // FILETIME holds the low half first, so the 64-bit count is split into its lower and upper 32
  // bits. The two null times passed to SetFileTime leave the creation and access times as they
  // were.
  FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  bool ok = ::SetFileTime(file, nullptr, nullptr, &time) != 0;
  ::CloseHandle(file);
  return ok;
}

uint64_t ModificationFileTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

std::vector<FolderEntry> ListEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::wstring wide = WithBackslashes(Wide(folder));
  // "C:/t" and "C:/t/" both give the pattern "C:\t\*". An empty `folder` gets no separator, so its
  // pattern is "*" and the current folder is listed.
  if (!wide.empty() && wide.back() != L'\\') wide += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE scan = ::FindFirstFileW((wide + L"*").c_str(), &found);
  if (scan == INVALID_HANDLE_VALUE) return entries;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // The find data already holds the attributes, so no second query per entry is needed.
    entries.push_back({Utf8(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(scan, &found));
  ::FindClose(scan);
  return entries;
}

void ClearFolder(const std::string& path) {
  // ListEntries has finished its search and closed the handle before the first removal, so
  // deleting does not disturb the listing.
  for (const FolderEntry& e : ListEntries(path)) RemoveTree(path + "/" + e.name);
}

bool GetWorkingFolder(std::string* folder) {
  wchar_t here[MAX_PATH + 1];
  DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, here);
  // As with the temporary path, a result above MAX_PATH is a needed size; *folder is then left
  // unchanged.
  if (n == 0 || n > MAX_PATH) return false;
  *folder = WithSlashes(Utf8(here));
  return true;
}

bool SetWorkingFolder(const std::string& folder) {
  return ::SetCurrentDirectoryW(Wide(folder).c_str()) != 0;
}

// _wputenv_s changes both the C library's copy, which getenv reads (one
// msvcrt.dll for the tests and the components), and the process's own.
void SetEnv(const std::string& name, const std::string& value) {
  ::_wputenv_s(Wide(name).c_str(), Wide(value).c_str());
}

void UnsetEnv(const std::string& name) { ::_wputenv_s(Wide(name).c_str(), L""); }

const void* MakeUnreadablePage() {
  // Reserves and commits in one step; PAGE_NOACCESS makes reads and writes fault alike.
  return ::VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
}

void ReleaseUnreadablePage(const void* page) {
  // MEM_RELEASE requires a size of 0 and the address VirtualAlloc returned, and frees the whole
  // reservation.
  if (page != nullptr) ::VirtualFree(const_cast<void*>(page), 0, MEM_RELEASE);
}

std::string BinFolder() {
  wchar_t path[MAX_PATH + 1];
  // A null module means the running executable. The returned length, not a terminator, bounds the
  // string, so a failed call (0) ends as an empty folder.
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::string utf8 = WithSlashes(Utf8(std::wstring(path, n)));
  return utf8.substr(0, utf8.rfind('/') + 1);
}

std::string ProgramFileName() { return "sonbinder-console.exe"; }
std::string ProgramPath() { return BinFolder() + ProgramFileName(); }
std::string ComponentFileName(const std::string& base) { return base + ".dll"; }

bool CopyPlainFile(const std::string& from, const std::string& to) {
  // FALSE lets the copy replace an existing file, as opening with "wb" does in the POSIX backend.
  return ::CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

// Starts `program` with `args` in `cwd` (empty: this one) on the three
// inheritable handles, with the creation `flags`. True when it started.
static bool StartChild(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, HANDLE in, HANDLE out, HANDLE err, DWORD flags,
                       PROCESS_INFORMATION* process) {
  // The program reads the text after its own name as it is: the arguments
  // are joined by single spaces and not quoted, as the POSIX entry joins its
  // argv.
  std::wstring command = L"\"" + WithBackslashes(Wide(program)) + L"\"";
  // With the program "C:/b/p.exe" and the arguments "-x" and "a b", the line is "C:\b\p.exe" -x a
  // b, with the quotes around the program only. The child cannot tell that "a b" was one argument.
  for (const std::string& a : args) command += L" " + Wide(a);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring wide_cwd = WithBackslashes(Wide(cwd));
  // With no separate program name, the system takes it from the quoted start of `command`, so a
  // path with spaces works. The buffer must be writable, because CreateProcessW may change it.
  // TRUE lets the child inherit the three handles; StartChild leaves closing them to its caller.
  return ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, flags, nullptr,
                          cwd.empty() ? nullptr : wide_cwd.c_str(), &startup, process) != 0;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                      std::string program) {
  ProgramRun run;
  if (program.empty()) program = ProgramPath();
  std::string folder = MakeTemporaryFolder();
  std::wstring out_path = Wide(folder + "out");
  std::wstring err_path = Wide(folder + "err");
  HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);

  PROCESS_INFORMATION process = {};
  if (StartChild(program, args, cwd, in, out, err, 0, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    run.exit_code = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  } else {
    // The same code that the POSIX child exits with when the program cannot be run.
    run.exit_code = 127;
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  // The parent's handles are closed by now. They were opened without delete sharing, so RemoveTree
  // could not delete the files while they were open.
  run.out = ReadBack(out_path);
  run.err = ReadBack(err_path);
  RemoveTree(folder);
  return run;
}

// A negative `exit_code` means that no end has been seen yet. The open `process` handle also keeps
// the system from giving `process_id` to another process, so it stays open until the destructor.
struct BackgroundProgram::State {
  HANDLE process = nullptr;
  int exit_code = -1;
  DWORD process_id = 0;
  std::string folder;
};

BackgroundProgram::BackgroundProgram() : state_(new State) {}

BackgroundProgram::~BackgroundProgram() {
  if (state_->process != nullptr) {
    if (state_->exit_code < 0) {
      ::TerminateProcess(state_->process, 137);
      ::WaitForSingleObject(state_->process, 5000);
    }
    ::CloseHandle(state_->process);
  }
  if (!state_->folder.empty()) RemoveTree(state_->folder);
  delete state_;
}

bool BackgroundProgram::Start(const std::vector<std::string>& args, const std::string& cwd,
                              std::string program) {
  if (program.empty()) program = ProgramPath();
  // The folder is stored first, so the destructor removes it even when the program does not start.
  // Call Start once per object: a second call would replace the process and the folder that the
  // destructor takes care of.
  state_->folder = MakeTemporaryFolder();
  HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = InheritableFile(Wide(state_->folder + "out"), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = InheritableFile(Wide(state_->folder + "err"), GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process = {};
  const bool started =
      StartChild(program, args, cwd, in, out, err, CREATE_NEW_PROCESS_GROUP, &process);
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!started) return false;
  ::CloseHandle(process.hThread);
  state_->process = process.hProcess;
  state_->process_id = process.dwProcessId;
  return true;
}

std::string BackgroundProgram::Out() const {
  return state_->folder.empty() ? std::string() : ReadBack(Wide(state_->folder + "out"));
}
std::string BackgroundProgram::Err() const {
  return state_->folder.empty() ? std::string() : ReadBack(Wide(state_->folder + "err"));
}

bool BackgroundProgram::Interrupt() {
  return state_->process != nullptr && state_->exit_code < 0 &&
         ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state_->process_id) != 0;
}

unsigned long BackgroundProgram::Pid() const { return state_->process_id; }

int BackgroundProgram::Wait(int milliseconds) {
  if (state_->process == nullptr) return -1;
  // Blocks in one system wait instead of polling; 0 milliseconds only checks. Once the code is
  // stored, later calls return it at once.
  if (state_->exit_code < 0 &&
      ::WaitForSingleObject(state_->process, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(state_->process, &code);
    state_->exit_code = static_cast<int>(code);
  }
  return state_->exit_code;
}

}  // namespace test_support
