/*
 * Takes a file's identity from a handle opened on its full path. FolderLookup holds no folder open
 * here: it puts its prefix before each name and passes the result on, so the prefix must already
 * end in a separator.
 */
#include <windows.h>

#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

// Windows file times count from 1601; the identity's times from 1970.
int64_t NanosecondsSince1970(uint64_t file_time) {
  // Subtracted as signed numbers, so a time before 1970 comes out negative; 15000000 ticks past
  // the epoch give 1500000000 ns.
  return (static_cast<int64_t>(file_time) - static_cast<int64_t>(kUnixEpochAsFileTime)) * 100;
}

uint64_t FileTimeValue(const FILETIME& time) {
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

FolderLookup::FolderLookup(const std::string& folder) : prefix_(folder) {}

FolderLookup::~FolderLookup() = default;

bool FolderLookup::Look(const char* name, FileIdentity* identity) const {
  return GetFileIdentity((prefix_ + name).c_str(), identity);
}

bool FolderLookup::LookOwnPlain(const char* name, uint64_t* size, uint64_t* write_time) const {
  FileFacts facts;
  if (!GetOwnPlainFileFacts((prefix_ + name).c_str(), &facts)) return false;
  *size = facts.size;
  *write_time = facts.write_time;
  return true;
}

bool GetFileIdentity(const char* path, FileIdentity* identity) {
  std::wstring wide;
  if (path == nullptr || !Cp932ToWide(path, &wide)) return false;
  // Opened for its attributes only: the contents are not read, and any
  // sharing a writer holds is accepted.
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  // The order matters: the attributes are read only after the call that fills them has succeeded.
  // The result is kept so that the handle is closed on either outcome, and `identity` is untouched
  // unless every check passed.
  const bool plain = ::GetFileType(handle) == FILE_TYPE_DISK &&
                     ::GetFileInformationByHandle(handle, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                     ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic));
  ::CloseHandle(handle);
  if (!plain) return false;
  // A high part of 1 and a low part of 5 make 4294967301 bytes.
  identity->size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  identity->write_time = FileTimeValue(info.ftLastWriteTime);
  identity->modified_ns = NanosecondsSince1970(identity->write_time);
  // The change time comes from the second query, as BY_HANDLE_FILE_INFORMATION has no such field.
  identity->changed_ns = NanosecondsSince1970(static_cast<uint64_t>(basic.ChangeTime.QuadPart));
  identity->file_id = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  identity->device = info.dwVolumeSerialNumber;
  return true;
}

uint64_t FileTimeNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return FileTimeValue(now);
}

}  // namespace platform
