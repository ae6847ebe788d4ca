// Standard output redirected to a file: the text arrives as the UTF-8
// bytes it is, with Linux line ends, and without colour.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "testing/test_support.h"

namespace {

TEST(ConsoleWin32Test, RedirectedOutputIsPlainUtf8) {
  test_support::TempFolder dir;
  std::string utf8 = dir.Path("out.txt");
  // UTF-8 text never takes more UTF-16 units than it has bytes, so a buffer of the byte count is
  // large enough; the count returned then trims it.
  std::wstring path(utf8.size(), L'\0');
  path.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                        static_cast<int>(utf8.size()), &path[0],
                                                        static_cast<int>(path.size()))));
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(::SetStdHandle(STD_OUTPUT_HANDLE, file));
  // Asked while the file stands as the output and checked only once the previous handle is back,
  // so that a failed expectation cannot leave the redirection in force.
  bool terminal = platform::StdoutIsTerminal();
  // 16 bytes, the escape sequence included, expected back unchanged; a carriage return before each
  // line feed would make 18.
  const std::string text = "\xE8\xA1\xA8 \xE3\x82\xBD ok\n\x1b[0m\n";  // 表 ソ
  platform::WriteStdout(text);
  ::SetStdHandle(STD_OUTPUT_HANDLE, previous);
  ::CloseHandle(file);
  EXPECT_FALSE(terminal);
  EXPECT_EQ(dir.Read("out.txt"), text);
}

TEST(ConsoleWin32Test, NoCloseRequestBeforeTheUserAsks) {
  platform::InstallCloseHandlers(7);
  EXPECT_FALSE(platform::TakeCloseRequest());
}

}  // namespace
