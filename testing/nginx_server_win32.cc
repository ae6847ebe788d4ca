// winsock2.h before windows.h, which would bring the older winsock.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <chrono>
#include <thread>

#include "platform/wide_text_win32.h"
#include "testing/nginx_server.h"
#include "testing/test_support.h"

namespace http_test {

int FreePort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  closesocket(s);
  WSACleanup();
  return port;
}

bool Accepts(int port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  closesocket(s);
  WSACleanup();
  return connected;
}

namespace nginx_backend {
namespace {

constexpr const wchar_t* kNginx = L"Z:\\usr\\sbin\\nginx";

// Runs nginx with `arguments` after the configuration's. Wine runs a Linux
// program without a process handle to wait on: the caller watches the port.
bool RunNginx(const std::string& nginx_folder, const std::string& arguments) {
  std::wstring line;
  platform::Utf8ToWide("Z:\\usr\\sbin\\nginx -c " + nginx_folder + "nginx.conf -p " + nginx_folder +
                           " -e " + nginx_folder + "error.log" + arguments,
                       &line);
  STARTUPINFOW start = {};
  start.cb = sizeof(start);
  PROCESS_INFORMATION process = {};
  // The program is named apart: a name without ".exe" is not searched for
  // in the command line.
  if (!CreateProcessW(kNginx, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &process)) {
    return false;
  }
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  return true;
}

}  // namespace

// The Unix name of a Windows path, which only Wine can tell.
std::string NginxNameOf(const std::string& folder) {
  using Convert = char* (*)(const wchar_t*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  std::wstring wide;
  if (convert == nullptr || !platform::Utf8ToWide(folder, &wide)) return "";
  char* unix_path = convert(wide.c_str());
  if (unix_path == nullptr) return "";
  std::string text = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return text;
}

bool Launch(const std::string& nginx_folder, int64_t* process, std::string* why) {
  if (!RunNginx(nginx_folder, "")) {
    *why = "cannot start /usr/sbin/nginx, error " + std::to_string(GetLastError());
    return false;
  }
  *process = 0;  // no handle: End stops it through its pid file
  return true;
}

bool HasEnded(int64_t) { return false; }

void End(int64_t, const std::string& folder, const std::string& nginx_folder, int port) {
  RunNginx(nginx_folder, " -s stop");
  // Gone once the port refuses and the pid file is removed.
  for (int wait = 0; wait < 300 && (Accepts(port) || test_support::Exists(folder + "nginx.pid"));
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace nginx_backend

}  // namespace http_test
