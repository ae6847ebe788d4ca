#include "platform/path_limit.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// The last path a call of this thread failed on, as it was measured then
// (from the current folder of that moment). Plain data, no destructor: a
// thread-local object with one is unsafe at thread exit with mingw-w64's
// emulated TLS. A longer path keeps only its first kKept bytes.
constexpr size_t kKept = 4096;
struct FailedPath {
  char kept[kKept];
  size_t size;  // the whole path's
  PathLengths lengths;
  bool said_too_long;
};
thread_local FailedPath last_failed;

}  // namespace

PathLengthVerdict JudgePathLength(bool said_too_long, const PathLengths& lengths,
                                  const PathLimits& limits) {
  PathLengthVerdict verdict;
  verdict.in_bytes = limits.in_bytes;
  if (limits.name > 0 && lengths.longest_name > limits.name) {
    verdict.over = PathLengthVerdict::Over::kOneName;
    verdict.length = lengths.longest_name;
    verdict.limit = limits.name;
    return verdict;
  }
  const bool over = limits.whole > 0 && lengths.whole >= limits.whole;
  if (over || said_too_long) {
    verdict.over = PathLengthVerdict::Over::kWholePath;
    verdict.length = lengths.whole;
    // A limit the path is within is not the one that refused it.
    verdict.limit = over ? limits.whole - 1 : 0;
    verdict.setting_lifts_limit = limits.setting_lifts_whole;
  }
  return verdict;
}

void RememberFailedPath(const char* path, bool said_too_long) {
  if (path == nullptr) path = "";
  last_failed.size = std::strlen(path);
  std::memcpy(last_failed.kept, path, std::min(last_failed.size, kKept));
  last_failed.lengths = MeasurePath(path);
  last_failed.said_too_long = said_too_long;
}

PathLengthVerdict LastFailureLength(const char* path) {
  if (path == nullptr) return PathLengthVerdict();
  const size_t n = std::strlen(path);
  const FailedPath& failed = last_failed;
  // The failed name is `path` itself or one made from it (as far as kept).
  bool same = failed.size >= n && std::memcmp(failed.kept, path, std::min(n, kKept)) == 0;
  if (same && failed.size > n && n < kKept) same = failed.kept[n] == '.';
  if (same) return JudgePathLength(failed.said_too_long, failed.lengths, SystemPathLimits());
  return JudgePathLength(false, MeasurePath(path), SystemPathLimits());
}

}  // namespace platform
