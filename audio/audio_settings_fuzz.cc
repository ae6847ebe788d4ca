// Feeds arbitrary text to the settings parser as "sonbinder.ini": it must
// answer settings or a line and a message, never read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static const std::vector<std::string> rows = {"se\\", "voice\\", "\x95\\\\"};
  AudioSettings settings;
  int line = 0;
  std::string error;
  if (ParseAudioSettings(std::string(reinterpret_cast<const char*>(data), size), rows, &settings,
                         &line, &error)) {
    settings.LimitsOf("se\\");
  }
  return 0;
}
