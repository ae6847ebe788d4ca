#pragma once

// Servers for the tests of the HTTP store, on 127.0.0.1 with a free port:
// nginx (testing/nginx_server.h), and a small socket server that
// misbehaves on purpose (never answers, closes at once, answers 500, stores
// slowly, answers with a body longer than any entry).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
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
  // kLongBody: every request is answered 200 with the body SetBody names,
  // sent until it is whole or the client stops taking it; the connection
  // is closed after each answer.
  enum class Fault { kNeverAnswers, kClosesAtOnce, kAnswers500, kSlowStores, kLongBody };
  static constexpr int kStoreSeconds = 3;

  explicit FaultServer(Fault fault) : fault_(fault) {}

  // For kLongBody, before Start: `bytes` bytes of body, with its length in
  // a Content-Length header when `announced`, else in chunks of
  // `chunk_bytes` (Transfer-Encoding: chunked, no length told).
  void SetBody(size_t bytes, bool announced, size_t chunk_bytes = 65536) {
    body_bytes_ = bytes;
    announced_ = announced;
    chunk_bytes_ = chunk_bytes;
  }
  // For kLongBody: the answers ended (whole or not), and the bytes of the
  // last answer's body that went out to the client's side of the socket.
  int BodiesEnded() const { return bodies_ended_; }
  size_t BodyBytesSent() const { return body_bytes_sent_; }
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
        case Fault::kLongBody:
          ReadHead(s);
          SendLongBody(s);
          ::close(s);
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
  // The kLongBody answer. A client that stops reading and closes the
  // connection ends the sending: the next write fails (no SIGPIPE), or
  // times out when the client only stops reading.
  void SendLongBody(int s) {
    timeval patience = {5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
    size_t sent = 0;
    const std::string head =
        announced_ ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_bytes_) +
                         "\r\nConnection: close\r\n\r\n"
                   : std::string(
                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                         "Connection: close\r\n\r\n");
    bool open = SendAll(s, head);
    const std::string bytes(chunk_bytes_, 'x');
    while (open && sent < body_bytes_ && !stopping_) {
      const size_t n = std::min(chunk_bytes_, body_bytes_ - sent);
      if (announced_) {
        open = SendAll(s, bytes.substr(0, n));
      } else {
        char size_line[32];
        std::snprintf(size_line, sizeof(size_line), "%zx\r\n", n);
        open = SendAll(s, size_line + bytes.substr(0, n) + "\r\n");
      }
      if (open) sent += n;
    }
    if (open && !announced_) SendAll(s, "0\r\n\r\n");
    body_bytes_sent_ = sent;
    ++bodies_ended_;
  }
  static bool SendAll(int s, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::send(s, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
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
  size_t body_bytes_ = 0;
  bool announced_ = false;
  size_t chunk_bytes_ = 65536;
  std::atomic<int> bodies_ended_{0};
  std::atomic<size_t> body_bytes_sent_{0};
  std::vector<std::thread> connections_;  // the server thread's until it is joined
  std::vector<int> open_;                 // touched by the server's thread until it is joined
};

}  // namespace http_test
