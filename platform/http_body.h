#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The body of an HTTP answer as it arrives, held within its bound: the
// rule both HTTP clients (http_client_posix.cc, http_client_win32.cc)
// follow for HttpConnection::Get.
namespace platform {

constexpr uint64_t kNoAnnouncedLength = UINT64_MAX;

enum class BodyAppend {
  kAppended,
  kPastBound,  // the body would grow past its bound: nothing appended
  kNoMemory,   // nothing appended
};

// Appends the `size` bytes at `data` to `*body` unless that would make it
// longer than `most_bytes`. The memory the body holds never passes
// `most_bytes` either (it grows as a string grows, but only up to the
// bound): a body cut at its bound has held no more than that. A body whose
// length the answer announced (`announced`, kNoAnnouncedLength for none)
// takes that memory once at its first bytes, when it is within the bound.
// REQUIRES: body->size() <= most_bytes.
BodyAppend AppendWithinBound(std::string* body, const char* data, size_t size, uint64_t most_bytes,
                             uint64_t announced = kNoAnnouncedLength);

}  // namespace platform
