#include "platform/path_limit.h"

#include <cstring>
#include <string>

namespace platform {
namespace {

// The last path a call of this thread failed on.
struct FailedPath {
  std::string path;
  bool said_too_long = false;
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
  try {
    last_failed.path = path != nullptr ? path : "";
  } catch (...) {
    last_failed.path.clear();  // no memory: nothing remembered
  }
  last_failed.said_too_long = said_too_long;
}

PathLengthVerdict LastFailureLength(const char* path) {
  if (path == nullptr) return PathLengthVerdict();
  const size_t n = std::strlen(path);
  const std::string& failed = last_failed.path;
  // The failed name is `path` itself or one made from it.
  const bool same = failed.compare(0, std::string::npos, path) == 0 ||
                    (failed.size() > n + 1 && failed.compare(0, n, path) == 0 && failed[n] == '.');
  if (same) {
    return JudgePathLength(last_failed.said_too_long, MeasurePath(failed.c_str()),
                           SystemPathLimits());
  }
  return JudgePathLength(false, MeasurePath(path), SystemPathLimits());
}

}  // namespace platform
