#include "platform/temporary_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>

namespace platform {
namespace {

// What CreateTemporaryFile puts between the final name and the extension:
// a dot and this many of these letters.
constexpr size_t kUniqueLength = 8;
const char kUniqueLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Eight letters and digits that differ between calls and between runs.
// Uniqueness is not relied on: a taken name is only tried again with other
// letters, so a poor source of randomness costs retries, never a collision.
std::string UniqueText() {
  static std::atomic<uint32_t> counter{0};
  static const uint64_t seed = [] {
    uint64_t value =
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    try {
      std::random_device device;
      value ^= static_cast<uint64_t>(device()) << 32 | device();
    } catch (...) {
      // No device: the clock and the counter alone.
    }
    return value;
  }();
  // One round of a 64-bit mix over seed, counter and the clock.
  uint64_t x = seed + 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1) +
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  constexpr uint64_t kLetterCount = sizeof(kUniqueLetters) - 1;
  std::string text(kUniqueLength, '0');
  for (char& c : text) {
    c = kUniqueLetters[x % kLetterCount];
    x /= kLetterCount;
  }
  return text;
}

// Enough for any run of bad luck; a folder that keeps answering "taken"
// for fresh names is not a folder to write in.
constexpr int kAttempts = 100;

}  // namespace

FileHandle CreateTemporaryFile(const char* final_path, const char* extension,
                               std::string* temporary_path) {
  temporary_path->clear();
  if (final_path == nullptr) return kInvalidFile;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name;
    try {
      name = std::string(final_path) + "." + UniqueText() + (extension ? extension : "");
    } catch (...) {
      return kInvalidFile;
    }
    FileHandle file = kInvalidFile;
    switch (CreateNewFile(name.c_str(), &file)) {
      case NewFileResult::kCreated:
        temporary_path->swap(name);
        return file;
      case NewFileResult::kNameTaken:
        continue;
      case NewFileResult::kFailed:
        return kInvalidFile;
    }
  }
  return kInvalidFile;
}

bool FinalNameOfTemporary(const std::string& name, const std::string& extension,
                          std::string* final_name) {
  const size_t tail = 1 + kUniqueLength + extension.size();
  if (name.size() <= tail) return false;
  const size_t dot = name.size() - tail;
  if (name[dot] != '.' ||
      name.compare(name.size() - extension.size(), std::string::npos, extension) != 0) {
    return false;
  }
  for (size_t i = dot + 1; i <= dot + kUniqueLength; ++i) {
    if (name[i] == '\0' || std::strchr(kUniqueLetters, name[i]) == nullptr) return false;
  }
  *final_name = name.substr(0, dot);
  return true;
}

}  // namespace platform
