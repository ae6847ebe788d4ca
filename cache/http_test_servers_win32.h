#pragma once

// The Windows build's tests of the HTTP store run under Wine, which starts
// a Linux program as a child like any other: the same nginx as on Linux
// serves them, with a configuration of the test's own. Paths given to nginx
// are the Unix names of Wine's folders (wine_get_unix_file_name). Outside
// Wine, Start answers false and the tests are skipped.
// winsock2.h before windows.h, which would bring the older winsock.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <string>

#include "platform/wide_text_win32.h"
#include "testing/test_support.h"

namespace http_test {

// The Unix name of a Windows path, or empty when not under Wine.
inline std::string UnixPathOf(const std::string& path) {
  using Convert = char* (*)(const wchar_t*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  std::wstring wide;
  if (convert == nullptr || !platform::Utf8ToWide(path, &wide)) return "";
  char* unix_path = convert(wide.c_str());
  if (unix_path == nullptr) return "";
  std::string text = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return text;
}

constexpr const wchar_t* kNginx = L"Z:\\usr\\sbin\\nginx";

// Starts nginx with `command` (its whole command line). Wine runs a Linux
// program without a process handle to wait on: the caller watches the port.
inline bool StartNginx(const std::wstring& command) {
  STARTUPINFOW start = {};
  start.cb = sizeof(start);
  PROCESS_INFORMATION process = {};
  std::wstring line = command;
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

inline bool Accepts(int port) {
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

// A port nothing listens on now: the system's choice for port 0.
inline int FreePort() {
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

// Keeps `port` of 127.0.0.1 bound, without listening, for its lifetime, so
// that a connection to it is refused and no other test's server can take
// it meanwhile (the tests run in parallel). Held() is false when the port
// was taken already.
class PortHolder {
 public:
  explicit PortHolder(int port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    started_ = true;
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET) return;
    BOOL reuse = TRUE;  // a port left in TIME_WAIT by the stopped server
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
               sizeof(reuse));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    held_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~PortHolder() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (started_) WSACleanup();
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  bool Held() const { return held_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  bool started_ = false;
  bool held_ = false;
};

class Nginx {
 public:
  Nginx() = default;
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  ~Nginx() {
    Stop();
    if (!folder_.empty()) test_support::RemoveTree(folder_);
  }

  // Before Start: more of nginx's "http" block (servers of a test's own);
  // "@FOLDER@" stands for the Unix name of the server's folder (Folder()).
  void SetExtraConfig(const std::string& text) { extra_config_ = text; }
  // False, with *why, when nginx could not be started.
  bool Start(std::string* why) {
    folder_ = test_support::MakeTemporaryFolder();
    unix_folder_ = UnixPathOf(folder_);
    if (folder_.empty() || unix_folder_.empty()) {
      *why = "not under Wine: no Unix name for " + folder_;
      return false;
    }
    if (unix_folder_.back() != '/') unix_folder_ += '/';
    test_support::CreateFolder(folder_ + "root");
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      const std::string& f = unix_folder_;
      test_support::WriteBytes(
          folder_ + "nginx.conf",
          "daemon off;\nmaster_process off;\npid " + f + "nginx.pid;\nerror_log " + f +
              "error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log " + f +
              "access.log;\n  client_body_temp_path " + f +
              "body;\n  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " +
              f +
              "root;\n    client_max_body_size 64m;\n    location / {\n      dav_methods PUT;\n"
              "      create_full_put_path on;\n    }\n  }\n" +
              ExtraConfig() + "}\n");
      // "-s stop" ends it through its pid file.
      if (!StartNginx(Command(""))) {
        *why = "cannot start /usr/sbin/nginx, error " + std::to_string(GetLastError());
        return false;
      }
      started_ = true;
      for (int wait = 0; wait < 300; ++wait) {
        if (Accepts(port_)) return true;
        Sleep(10);
      }
      *why = "nginx does not answer on port " + std::to_string(port_) + ": " +
             test_support::ReadBytes(folder_ + "error.log");
      Stop();
    }
    return false;
  }
  void Stop() {
    if (!started_) return;
    StartNginx(Command(" -s stop"));
    // Gone once the port refuses and the pid file is removed.
    for (int wait = 0;
         wait < 300 && (Accepts(port_) || test_support::Exists(folder_ + "nginx.pid")); ++wait) {
      Sleep(10);
    }
    started_ = false;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string Root() const { return folder_ + "root/"; }
  int Port() const { return port_; }
  // The server's own folder (its logs), ending in a separator.
  std::string Folder() const { return folder_; }

 private:
  std::string ExtraConfig() const {
    std::string text = extra_config_;
    for (size_t at = text.find("@FOLDER@"); at != std::string::npos;
         at = text.find("@FOLDER@", at)) {
      text.replace(at, 8, unix_folder_);
      at += unix_folder_.size();
    }
    return text;
  }

  std::wstring Command(const std::string& extra) const {
    std::wstring wide;
    platform::Utf8ToWide("Z:\\usr\\sbin\\nginx -c " + unix_folder_ + "nginx.conf -p " +
                             unix_folder_ + " -e " + unix_folder_ + "error.log" + extra,
                         &wide);
    return wide;
  }

  std::string folder_;
  std::string unix_folder_;
  std::string extra_config_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace http_test
