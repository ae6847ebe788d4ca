#include "platform/http_client.h"

#include <cstdlib>

namespace platform {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `text` begins with `scheme` ("http://"), in any case.
bool HasScheme(const std::string& text, const char* scheme) {
  size_t i = 0;
  for (; scheme[i] != '\0'; ++i) {
    if (i >= text.size() || LowerAscii(text[i]) != scheme[i]) return false;
  }
  return true;
}

// `text` without what reads as user information (`user:password@`) in any
// of its path segments: the segment's text up to its last '@', when a ':'
// comes before that '@' after at least two other characters (so that a
// drive letter's "C:" is not taken for a user name).
std::string WithoutSegmentCredentials(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    const std::string segment = text.substr(start, end - start);
    const size_t at = segment.rfind('@');
    const size_t colon = segment.find(':');
    if (at != std::string::npos && colon != std::string::npos && colon < at && colon >= 2) {
      out += segment.substr(at + 1);
    } else {
      out += segment;
    }
    if (end == text.size()) break;
    out += text[end];
    start = end + 1;
  }
  return out;
}

// Where the authority (user info, host, port) of `url` lies; false when it
// has no "scheme://".
bool FindAuthority(const std::string& url, size_t* begin, size_t* end) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return false;
  *begin = scheme_end + 3;
  *end = url.find_first_of("/?#", *begin);
  if (*end == std::string::npos) *end = url.size();
  return true;
}

}  // namespace

std::string RedactUrl(const std::string& url) {
  size_t begin = 0;
  size_t end = 0;
  if (!FindAuthority(url, &begin, &end)) return WithoutSegmentCredentials(url);
  UrlParts parts;
  if (!SplitUrl(url, &parts)) {
    // A URL that cannot be used may hold a password with a '/', '?' or '#'
    // that was not written as %2F, %3F, %23, which ends the authority too
    // early: everything up to the last '@' goes.
    const size_t last_at = url.rfind('@');
    if (last_at != std::string::npos && last_at >= begin) {
      return url.substr(0, begin) + url.substr(last_at + 1);
    }
    return url;
  }
  const size_t at = url.rfind('@', end - 1);
  if (at == std::string::npos || at < begin || end == begin) return url;
  return url.substr(0, begin) + url.substr(at + 1);
}

bool SendsCredentialsInTheClear(const UrlParts& parts) {
  return !parts.secure && (!parts.user.empty() || !parts.password.empty());
}

bool IsHttpUrl(const std::string& text) {
  return HasScheme(text, "http://") || HasScheme(text, "https://");
}

std::string WithLowerCaseScheme(const std::string& url) {
  std::string out = url;
  const size_t end = url.find("://");
  if (end == std::string::npos) return out;
  for (size_t i = 0; i < end; ++i) out[i] = LowerAscii(out[i]);
  return out;
}

bool SplitUrl(const std::string& url, UrlParts* parts) {
  UrlParts out;
  if (HasScheme(url, "http://")) {
    out.secure = false;
  } else if (HasScheme(url, "https://")) {
    out.secure = true;
  } else {
    return false;
  }
  size_t begin = 0;
  size_t end = 0;
  if (!FindAuthority(url, &begin, &end)) return false;
  std::string authority = url.substr(begin, end - begin);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    const std::string info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const size_t colon = info.find(':');
    out.user = PercentDecoded(info.substr(0, colon));
    if (colon != std::string::npos) out.password = PercentDecoded(info.substr(colon + 1));
  }
  out.port = out.secure ? 443 : 80;
  size_t host_end = authority.size();
  if (!authority.empty() && authority[0] == '[') {
    host_end = authority.find(']');
    if (host_end == std::string::npos) return false;
    out.host = authority.substr(1, host_end - 1);
    ++host_end;
  } else {
    host_end = authority.find(':');
    if (host_end == std::string::npos) host_end = authority.size();
    out.host = authority.substr(0, host_end);
  }
  if (host_end < authority.size()) {
    if (authority[host_end] != ':') return false;
    const std::string port = authority.substr(host_end + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    out.port = std::atoi(port.c_str());
    if (out.port <= 0 || out.port > 65535) return false;
  }
  if (out.host.empty()) return false;
  out.path = end < url.size() ? url.substr(end) : "/";
  if (out.path[0] != '/') out.path = "/" + out.path;
  *parts = out;
  return true;
}

}  // namespace platform
