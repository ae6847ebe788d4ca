#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// The "-q" text that makes oggenc (vorbis-tools) encode at exactly
// `quality`: oggenc takes its quality on a scale of ten and multiplies it by
// 0.1 in double precision before narrowing to float, so the shortest decimal
// text that arrives at the same float is searched for. Empty when none does.
// Shared by the identity test and the benchmark.
inline std::string OggencQuality(float quality) {
  for (int digits = 1; digits <= 17; ++digits) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(quality) * 10.0);
    if (static_cast<float>(std::strtod(text, nullptr) * 0.1) == quality) return text;
  }
  return "";
}
