#include "platform/source_date_epoch.h"

#include <cstdlib>
#include <limits>

namespace platform {
namespace {

// The environment's time as a Windows file time; a time beyond the range of
// file times is the latest one, which no file is later than.
bool EpochFileTime(uint64_t* file_time) {
  uint64_t seconds = 0;
  if (!SourceDateEpochSeconds(&seconds)) return false;
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  *file_time = seconds > (kMost - kUnixEpochAsFileTime) / kFileTimeTicksPerSecond
                   ? kMost
                   : kUnixEpochAsFileTime + seconds * kFileTimeTicksPerSecond;
  return true;
}

}  // namespace

bool ParseSourceDateEpoch(const char* text, uint64_t* seconds) {
  if (text == nullptr || *text == '\0') return false;
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    value = value > (kMost - digit) / 10 ? kMost : value * 10 + digit;
  }
  *seconds = value;
  return true;
}

bool SourceDateEpochSeconds(uint64_t* seconds) {
  // getenv only reads the environment; the program never changes it, so
  // this may run on any thread.
  return ParseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"), seconds);
}

bool ClampFileWriteTime(FileHandle file) {
  uint64_t epoch = 0;
  if (!EpochFileTime(&epoch)) return true;
  uint64_t written = 0;
  if (!GetFileWriteTime(file, &written)) return false;
  return written <= epoch || SetFileWriteTime(file, epoch);
}

bool IsWithinSourceDateEpoch(uint64_t file_time) {
  uint64_t epoch = 0;
  return !EpochFileTime(&epoch) || file_time <= epoch;
}

bool ClampPathWriteTime(const char* path) {
  uint64_t epoch = 0;
  if (!EpochFileTime(&epoch)) return true;
  FileFacts facts;
  if (!GetReadableFileFacts(path, &facts)) return false;
  return facts.write_time <= epoch || SetPathWriteTime(path, epoch);
}

}  // namespace platform
