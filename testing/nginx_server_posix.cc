/*
 * Runs nginx as a direct child process and probes loopback ports with plain sockets. Launch forks
 * and hands back the child's pid, which HasEnded and End wait on. A child can be reaped only once,
 * so a pid for which HasEnded answered true must not go to End.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/nginx_server.h"

namespace http_test {

int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  // getsockname reads back the port that bind was given by the system; if either call fails, the
  // result stays 0.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(s);
  return port;
}

bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(s);
  return connected;
}

namespace nginx_backend {

std::string NginxNameOf(const std::string& folder) { return folder; }

// A child process, found on the PATH; one that cannot be run ends at once.
bool Launch(const std::string& nginx_folder, int64_t* process, std::string* why) {
  // Both names are built before the fork, so the child only calls execlp and _exit and allocates
  // nothing in between.
  const std::string conf = nginx_folder + "nginx.conf";
  const std::string log = nginx_folder + "error.log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("nginx", "nginx", "-c", conf.c_str(), "-p", nginx_folder.c_str(), "-e", log.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    *why = "cannot start a process for nginx";
    return false;
  }
  *process = pid;
  return true;
}

bool HasEnded(int64_t process) {
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended.
  return ::waitpid(static_cast<pid_t>(process), &status, WNOHANG) == static_cast<pid_t>(process);
}

void End(int64_t process, const std::string&, const std::string&, int) {
  ::kill(static_cast<pid_t>(process), SIGTERM);
  // The wait blocks until the child is gone and reaps it.
  int status = 0;
  ::waitpid(static_cast<pid_t>(process), &status, 0);
}

}  // namespace nginx_backend

}  // namespace http_test
