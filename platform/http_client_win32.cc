/*
 * Performs blocking HTTP GET and PUT requests through WinHTTP. The constructor opens one session
 * and sets its time limits; Get and Put then both go through State::Send, which splits the URL,
 * reuses or replaces the connect handle, and opens a request handle for that one exchange.
 * Failures come back as an outcome with a text, both derived from the thread's last error code.
 * Send changes the stored connect handle and server without a lock, so calls on one connection
 * must not overlap.
 */
#include <windows.h>
#include <winhttp.h>

#include <new>

#include "platform/http_body.h"
#include "platform/http_client.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

// WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY (Windows 8.1), which older headers
// lack.
constexpr DWORD kAutomaticProxy = 4;

// Text that cannot be converted gives an empty string, so no half-converted text is passed on.
std::wstring WideOf(const std::string& text) {
  std::wstring wide;
  if (!Utf8ToWide(text, &wide)) wide.clear();
  return wide;
}

// Each three bytes become four digits of six bits: "a:b" is 0x613A62, which splits into 24, 19,
// 41, 34 and gives "YTpi". Empty text gives an empty string.
std::string Base64(const std::string& text) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round for texts shorter than two bytes.
  // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over their
  // neighbours.
  for (; i + 2 < text.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(text[i]) << 16 |
                       static_cast<unsigned char>(text[i + 1]) << 8 |
                       static_cast<unsigned char>(text[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte is left over: "a" gives two digits and two pads, "YQ==".
  if (i + 1 == text.size()) {
    const unsigned v = static_cast<unsigned char>(text[i]) << 16;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == text.size()) {
    // Two bytes are left over: "a:" gives three digits and one pad, "YTo=".
    const unsigned v =
        static_cast<unsigned char>(text[i]) << 16 | static_cast<unsigned char>(text[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Sorts an error into the few cases callers can tell apart; codes not listed, TLS errors among
// them, count as kFailed.
HttpOutcome OutcomeOfError(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return HttpOutcome::kNotConnected;
    case ERROR_WINHTTP_TIMEOUT:
      return HttpOutcome::kTimedOut;
    default:
      return HttpOutcome::kFailed;
  }
}

std::string DescribeError(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "Couldn't connect to server";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Couldn't resolve host name";
    case ERROR_WINHTTP_TIMEOUT:
      return "Timeout was reached";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "Connection was reset";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "The server's answer is not HTTP";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "TLS error";
    default:
      return "WinHTTP error " + std::to_string(error);
  }
}

}  // namespace

// One WinHTTP session, kept for the connection's life: WinHTTP keeps the
// session's connections open and reuses them for the next request to the
// same server. The connect handle is kept for the last server asked.
struct HttpConnection::State {
  HINTERNET session = nullptr;
  HINTERNET connect = nullptr;
  // Host and port that connect was opened for, set only once WinHttpConnect has succeeded.
  std::string connect_host;
  int connect_port = 0;
  HttpTimeouts timeouts;
  // Asked before each request: WinHTTP's synchronous calls cannot be asked
  // in between, so a request under way ends within its time limits.
  const std::atomic<bool>* cancelled = nullptr;

  ~State() {
    // Handles are closed in the reverse order of their creation, the connection before the session
    // it came from.
    if (connect != nullptr) WinHttpCloseHandle(connect);
    if (session != nullptr) WinHttpCloseHandle(session);
  }

  // Runs one exchange from start to end. *status is written only once response headers have
  // arrived, and a null body means that the reply's content is read and dropped. An HTTP error
  // status such as 404 still counts as kAnswered; other outcomes mean that the exchange itself
  // failed.
  HttpOutcome Send(const wchar_t* verb, const std::string& url, const void* data, size_t size,
                   int* status, std::string* body, std::string* error,
                   uint64_t most_body_bytes = UINT64_MAX, bool* cut = nullptr) {
    UrlParts parts;
    if (session == nullptr) {
      *error = "no HTTP client";
      return HttpOutcome::kFailed;
    }
    if (cancelled != nullptr && cancelled->load()) {
      *error = "cancelled";
      return HttpOutcome::kFailed;
    }
    if (!SplitUrl(url, &parts)) {
      *error = "not an http:// or https:// URL";
      return HttpOutcome::kFailed;
    }
    // Whether the URL is secure is not compared, since TLS is chosen per request by
    // WINHTTP_FLAG_SECURE. After a failed WinHttpConnect the handle is null, so the next call
    // tries again whatever connect_host still holds.
    if (connect == nullptr || connect_host != parts.host || connect_port != parts.port) {
      if (connect != nullptr) WinHttpCloseHandle(connect);
      connect = WinHttpConnect(session, WideOf(parts.host).c_str(),
                               static_cast<INTERNET_PORT>(parts.port), 0);
      if (connect == nullptr) {
        const DWORD failure = GetLastError();
        *error = DescribeError(failure);
        return OutcomeOfError(failure);
      }
      connect_host = parts.host;
      connect_port = parts.port;
    }
    HINTERNET request =
        WinHttpOpenRequest(connect, verb, WideOf(parts.path).c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, parts.secure ? WINHTTP_FLAG_SECURE : 0);
    if (request == nullptr) {
      const DWORD failure = GetLastError();
      *error = DescribeError(failure);
      return OutcomeOfError(failure);
    }
    // A redirect is an answer, as with libcurl: followed, it would carry the
    // Authorization header to whatever server it names.
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                          sizeof(no_redirects))) {
      // The error code is fetched before the handle is closed, because closing may overwrite it.
      const DWORD failure = GetLastError();
      WinHttpCloseHandle(request);
      *error = DescribeError(failure);
      return HttpOutcome::kFailed;
    }
    std::wstring headers;
    // User "a" with password "b" gives "Authorization: Basic YTpi". The header goes out with the
    // first request, without waiting for a 401.
    if (!parts.user.empty() || !parts.password.empty()) {
      headers =
          L"Authorization: Basic " + WideOf(Base64(parts.user + ":" + parts.password)) + L"\r\n";
    }
    HttpOutcome outcome = HttpOutcome::kAnswered;
    // A header length of -1 lets WinHTTP measure the null-terminated string itself. The body goes
    // out in the same call, so its size is both the optional data's length and the total length.
    const bool sent =
        WinHttpSendRequest(request,
                           headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                           headers.empty() ? 0 : static_cast<DWORD>(-1L), const_cast<void*>(data),
                           static_cast<DWORD>(size), static_cast<DWORD>(size), 0) &&
        WinHttpReceiveResponse(request, nullptr);
    if (!sent) {
      const DWORD failure = GetLastError();
      *error = DescribeError(failure);
      outcome = OutcomeOfError(failure);
    } else {
      DWORD code = 0;
      DWORD length = sizeof(code);
      // With the NUMBER flag the status arrives as a DWORD instead of text.
      WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &code, &length, WINHTTP_NO_HEADER_INDEX);
      *status = static_cast<int>(code);
      // A body announced longer than it can be is not read at all.
      uint64_t announced = kNoAnnouncedLength;
      DWORD announced_length = 0;
      // WinHttpQueryHeaders writes to the length it is given, so it is set anew for the second
      // query. When the reply has no Content-Length, the query fails and announced keeps its
      // "unknown" value.
      length = sizeof(announced_length);
      if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &announced_length, &length,
                              WINHTTP_NO_HEADER_INDEX)) {
        announced = announced_length;
      }
      // With a bound of 1000, an announced 1001 is cut here while 1000 is read. The outcome stays
      // kAnswered, so a caller learns of the cut only through *cut. Put passes no body and so is
      // never cut.
      if (body != nullptr && announced != kNoAnnouncedLength && announced > most_body_bytes) {
        if (cut != nullptr) *cut = true;
        WinHttpCloseHandle(request);
        return outcome;
      }
      // The body is read to its end, also when it is not wanted, so that
      // the connection can carry the next request.
      for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
          const DWORD failure = GetLastError();
          *error = DescribeError(failure);
          outcome = OutcomeOfError(failure);
          break;
        }
        // Success with zero bytes available marks the end of the reply.
        if (available == 0) break;
        char buffer[65536];
        DWORD read = 0;
        // Reads at most one buffer per round: of 100000 bytes available, the first round takes up
        // to 65536 and later rounds take the rest.
        if (!WinHttpReadData(request, buffer,
                             available < sizeof(buffer) ? available : sizeof(buffer), &read)) {
          const DWORD failure = GetLastError();
          *error = DescribeError(failure);
          outcome = OutcomeOfError(failure);
          break;
        }
        if (read == 0) break;
        // Nothing to store, but the loop goes on until the reply is drained.
        if (body == nullptr) continue;
        const BodyAppend appended =
            AppendWithinBound(body, buffer, read, most_body_bytes, announced);
        // The bound is checked again on the bytes received, since a reply may announce no length.
        if (appended == BodyAppend::kPastBound) {
          // Longer than it can be: not read on, and the request closed
          // with its connection.
          body->clear();
          body->shrink_to_fit();
          // The outcome stays kAnswered here too, with an empty body and *cut set.
          if (cut != nullptr) *cut = true;
          break;
        }
        if (appended == BodyAppend::kNoMemory) {
          *error = "out of memory";
          outcome = HttpOutcome::kFailed;
          break;
        }
      }
    }
    WinHttpCloseHandle(request);
    return outcome;
  }
};

HttpConnection::HttpConnection(const HttpTimeouts& timeouts, const std::atomic<bool>* cancelled)
    : state_(new State) {
  state_->timeouts = timeouts;
  state_->cancelled = cancelled;
  // The system's proxy settings as the user's browser finds them (WPAD,
  // the configuration script, the per-user settings), on Windows 8.1 and
  // later; an earlier WinHTTP refuses the type, and takes the machine's
  // own setting (netsh winhttp) instead.
  state_->session =
      WinHttpOpen(L"sonBinder", kAutomaticProxy, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (state_->session == nullptr) {
    state_->session = WinHttpOpen(L"sonBinder", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  }
  // Set on the session, the limits apply to requests opened from it later. The connect limit
  // covers name lookup and connecting, the request limit covers sending and receiving; each step
  // has its own allowance, so a whole request can last longer than any one of them.
  if (state_->session != nullptr) {
    WinHttpSetTimeouts(state_->session, timeouts.connect_milliseconds,
                       timeouts.connect_milliseconds, timeouts.request_milliseconds,
                       timeouts.request_milliseconds);
  }
}

HttpConnection::~HttpConnection() = default;

HttpOutcome HttpConnection::Get(const std::string& url, int* status, std::string* body,
                                std::string* error, uint64_t most_body_bytes, bool* cut) {
  // Cleared before Send, so a failure ahead of the first read leaves no content from an earlier
  // call. Send appends as it reads, so the outcome must be looked at before the body is used.
  body->clear();
  if (cut != nullptr) *cut = false;
  return state_->Send(L"GET", url, nullptr, 0, status, body, error, most_body_bytes, cut);
}

// The reply's content is discarded; callers get only the status.
HttpOutcome HttpConnection::Put(const std::string& url, const void* data, size_t size, int* status,
                                std::string* error) {
  return state_->Send(L"PUT", url, data, size, status, nullptr, error);
}

}  // namespace platform
