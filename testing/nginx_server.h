#pragma once

#include <cstdint>
#include <string>

// nginx for the tests of the HTTP cache, on 127.0.0.1 with a free port:
// the real server with WebDAV PUT, serving the folder root/ of a temporary
// folder with a configuration of the test's own written there. On Linux it
// is a child of the test; the Windows build's tests run under Wine, which
// starts the same Linux nginx like any other program and is given the Unix
// names of Wine's folders (outside Wine, Start answers false).
// One backend per system: nginx_server_posix.cc, nginx_server_win32.cc.
namespace http_test {

// A port that nothing listens on right now (the system's choice for port 0).
int FreePort();
// True when a connection to `port` of 127.0.0.1 is accepted.
bool Accepts(int port);

class Nginx {
 public:
  Nginx() = default;
  // Stops the server and removes its folder.
  ~Nginx();
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  // Before Start: more of nginx's "http" block (servers of a test's own);
  // "@FOLDER@" stands for the server's folder as nginx names it.
  void SetExtraConfig(const std::string& text) { extra_config_ = text; }
  // False, with *why when given, when nginx cannot be started or does not
  // answer.
  bool Start(std::string* why = nullptr);
  // Ends the server and waits until it is gone; its logs are complete then.
  void Stop();

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string Root() const { return folder_ + "root/"; }
  // The server's own folder (its logs), ending in a separator.
  std::string Folder() const { return folder_; }
  int Port() const { return port_; }
  // Every request answered, as "<connection number> <method> <status>" a line.
  std::string AccessLog() const;

 private:
  std::string Config() const;

  std::string folder_;
  std::string nginx_folder_;  // folder_ as nginx names it, ending in '/'
  std::string extra_config_;
  int port_ = 0;
  int64_t process_ = -1;  // the backend's mark of the running server; -1: none
};

// What the holder asks of its backend.
namespace nginx_backend {
// `folder` as nginx, a Linux program, names it; empty when there is no such
// name (Windows outside Wine).
std::string NginxNameOf(const std::string& folder);
// Starts nginx with the configuration `nginx_folder`nginx.conf. False, with
// *why, when it cannot be started at all.
bool Launch(const std::string& nginx_folder, int64_t* process, std::string* why);
// True when the server started has ended already (its port was taken);
// false also where that cannot be told.
bool HasEnded(int64_t process);
// Ends the server and waits until it is gone.
void End(int64_t process, const std::string& folder, const std::string& nginx_folder, int port);
}  // namespace nginx_backend

}  // namespace http_test
