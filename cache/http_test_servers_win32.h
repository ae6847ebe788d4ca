#pragma once

// The Windows build's tests of the HTTP store run under Wine, against the
// same nginx as on Linux (testing/nginx_server.h).
// winsock2.h before windows.h, which would bring the older winsock.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "testing/nginx_server.h"

namespace http_test {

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

}  // namespace http_test
