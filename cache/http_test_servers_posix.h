#pragma once

// Servers for the tests of the HTTP store, on 127.0.0.1 with a free port:
// nginx (testing/nginx_server.h), and a small socket server that
// misbehaves on purpose (never answers, closes at once, answers 500, stores
// slowly).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/nginx_server.h"

namespace http_test {

// A socket server of the test's own that misbehaves in one way.
class FaultServer {
 public:
  // kSlowStores: a cache server with nothing in it that takes its time over
  // each store: every GET is a 404 at once, every PUT a 201 after
  // kStoreSeconds; each connection is served on a thread of its own.
  enum class Fault { kNeverAnswers, kClosesAtOnce, kAnswers500, kSlowStores };
  static constexpr int kStoreSeconds = 3;

  explicit FaultServer(Fault fault) : fault_(fault) {}
  ~FaultServer() { Stop(); }

  bool Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  void Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : connections_) t.join();
    connections_.clear();
    for (int s : open_) ::close(s);
    open_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int Accepted() const { return accepted_; }
  int PutsAnswered() const { return puts_answered_; }

 private:
  void Serve() {
    while (!stopping_) {
      pollfd wait = {listener_, POLLIN, 0};
      if (::poll(&wait, 1, 50) <= 0) continue;
      const int s = ::accept(listener_, nullptr, nullptr);
      if (s < 0) continue;
      ++accepted_;
      switch (fault_) {
        case Fault::kNeverAnswers:
          open_.push_back(s);  // held open, never read or written
          break;
        case Fault::kClosesAtOnce:
          ::close(s);
          break;
        case Fault::kSlowStores:
          connections_.emplace_back([this, s] { ServeSlowly(s); });
          break;
        case Fault::kAnswers500: {
          ReadHead(s);
          const char answer[] =
              "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: "
              "close\r\n\r\n";
          (void)!::write(s, answer, sizeof(answer) - 1);
          ::close(s);
          break;
        }
      }
    }
  }
  // Requests on one connection until the peer closes it or the server stops.
  void ServeSlowly(int s) {
    std::string pending;
    char buffer[65536];
    while (!stopping_) {
      const size_t head_end = pending.find("\r\n\r\n");
      if (head_end == std::string::npos) {
        pollfd wait = {s, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0) continue;
        const ssize_t n = ::read(s, buffer, sizeof(buffer));
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        continue;
      }
      const std::string head = pending.substr(0, head_end);
      size_t length = 0;
      const size_t field = head.find("Content-Length: ");
      if (field != std::string::npos) length = std::stoul(head.substr(field + 16));
      while (pending.size() < head_end + 4 + length && !stopping_) {
        const ssize_t n = ::read(s, buffer, sizeof(buffer));
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
      }
      pending.erase(0, std::min(pending.size(), head_end + 4 + length));
      const bool put = head.compare(0, 4, "PUT ") == 0;
      if (put) {
        for (int i = 0; i < kStoreSeconds * 20 && !stopping_; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
      const std::string answer = put ? "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"
                                     : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      if (::write(s, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
      if (put) ++puts_answered_;
    }
    ::close(s);
  }
  // Reads until the end of the request's head (or the peer stops sending).
  static void ReadHead(int s) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd wait = {s, POLLIN, 0};
      if (::poll(&wait, 1, 2000) <= 0) return;
      const ssize_t n = ::read(s, buffer, sizeof(buffer));
      if (n <= 0) return;
      head.append(buffer, static_cast<size_t>(n));
    }
  }

  Fault fault_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> puts_answered_{0};
  std::vector<std::thread> connections_;  // the server thread's until it is joined
  std::vector<int> open_;                 // touched by the server's thread until it is joined
};

}  // namespace http_test
