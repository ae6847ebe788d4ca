// The ReadDirectoryChangesW backend's reading of buffers, handed to it
// directly: an empty one (the system dropped what it had) is a rescan.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/folder_watch.h"

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;

std::string Record(DWORD action, const std::wstring& name, bool last) {
  const size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
  const size_t size = (header + name.size() * sizeof(wchar_t) + 3) / 4 * 4;
  std::string bytes(size, '\0');
  FILE_NOTIFY_INFORMATION record = {};
  record.NextEntryOffset = last ? 0 : static_cast<DWORD>(size);
  record.Action = action;
  record.FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(&bytes[0], &record, header);
  std::memcpy(&bytes[header], name.data(), name.size() * sizeof(wchar_t));
  return bytes;
}

TEST(FolderWatchWin32Test, AnEmptyBufferIsOneRescan) {
  platform::FolderWatch watch;
  std::vector<FolderChange> changes;
  watch.TakeNotifications(3, nullptr, 0, &changes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, FolderChangeKind::kRescan);
}

TEST(FolderWatchWin32Test, RecordsBecomeChangesAndACutOneEndsTheBuffer) {
  platform::FolderWatch watch;
  std::string bytes = Record(FILE_ACTION_MODIFIED, L"a.wav", false) +
                      Record(FILE_ACTION_RENAMED_NEW_NAME, L"\u8868.wav", false);
  bytes += Record(FILE_ACTION_ADDED, L"long-name.wav", true).substr(0, 16);
  std::vector<FolderChange> changes;
  watch.TakeNotifications(2, bytes.data(), bytes.size(), &changes);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].folder, 2u);
  EXPECT_EQ(changes[0].name, "a.wav");
  EXPECT_EQ(changes[0].kind, FolderChangeKind::kWritten);
  EXPECT_EQ(changes[1].name, "\x95\x5c.wav");  // CP932
  EXPECT_EQ(changes[1].kind, FolderChangeKind::kNamed);
}

}  // namespace
