#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Plain HTTP and HTTPS requests from the system's client library (libcurl
// on POSIX, loaded on the first connection; WinHTTP on Windows), for the
// shared encode cache. When the library cannot be loaded, every request
// answers kFailed and says so in *error. One HttpConnection keeps its
// connection open between requests (keep-alive); it is used by one thread
// at a time. A user name and password in the URL
// ("https://user:token@host/") are sent as basic authentication; no text
// these functions answer holds them.
namespace platform {

enum class HttpOutcome {
  kAnswered,      // the server answered; see the status
  kNotConnected,  // no connection: refused, no such host, connect time-out
  kTimedOut,      // connected, but the whole request took too long
  kFailed,        // anything else: TLS, a broken connection, a bad URL
};

struct HttpTimeouts {
  int connect_milliseconds = 500;
  int request_milliseconds = 5000;
};

class HttpConnection {
 public:
  // While `*cancelled` (when given) is true, a request in progress ends
  // within about a second and a new one at once, as kFailed ("cancelled").
  explicit HttpConnection(const HttpTimeouts& timeouts = HttpTimeouts(),
                          const std::atomic<bool>* cancelled = nullptr);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // GET `url`; on kAnswered *status is the HTTP status and *body the
  // answer's body (for any status). *error describes any other outcome.
  // A body longer than `most_body_bytes` is not read on: the transfer
  // ends there (before any of it when the answer announces its length;
  // the connection is not kept), *body is emptied and *cut set, and the
  // outcome is kAnswered with the status that came. The memory the body
  // takes meanwhile never passes `most_body_bytes` (platform/http_body.h).
  HttpOutcome Get(const std::string& url, int* status, std::string* body, std::string* error,
                  uint64_t most_body_bytes = UINT64_MAX, bool* cut = nullptr);
  // PUT `size` bytes at `data` to `url`; on kAnswered *status is the HTTP
  // status.
  HttpOutcome Put(const std::string& url, const void* data, size_t size, int* status,
                  std::string* error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `url` with any user name and password taken out ("https://host/x"). From
// a URL that SplitUrl refuses (any scheme), everything between "://" and
// the last '@' is taken out, since its authority cannot be told from its
// path. Text without "://" loses any path segment's "user:password@"
// part (a scheme mistyped or left out). For every location the program
// prints, URL or folder.
std::string RedactUrl(const std::string& url);

// True when `text` begins with "http://" or "https://" in any letter case
// (a scheme is case-insensitive).
bool IsHttpUrl(const std::string& text);
// `url` with its scheme in lower case ("HTTPS://h/" gives "https://h/").
std::string WithLowerCaseScheme(const std::string& url);

// The parts of an http:// or https:// URL, its scheme in any case. False
// for anything else.
struct UrlParts {
  bool secure = false;
  std::string user;      // percent-decoded
  std::string password;  // percent-decoded
  std::string host;
  int port = 0;      // the scheme's when the URL names none
  std::string path;  // from the first '/' on, "/" when none
};
bool SplitUrl(const std::string& url, UrlParts* parts);

// True when a request to `parts` would carry a user name or password
// unencrypted: plain http:// with user info. Basic authentication is then
// readable by anyone on the way (the libcurl and the WinHTTP client alike).
bool SendsCredentialsInTheClear(const UrlParts& parts);

}  // namespace platform
