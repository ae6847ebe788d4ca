#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// What oggenc (vorbis-tools) makes of its "-q" text: it reads the text as a
// float on a scale of ten, then multiplies that float by 0.1 in double
// precision and narrows the product to float.
inline float OggencQualityOf(const char* text) {
  const float tenths = static_cast<float>(std::atof(text));
  return static_cast<float>(static_cast<double>(tenths) * 0.1);
}

// The shortest "-q" text that makes oggenc encode at exactly `quality`:
// every float near quality × 10 whose product arrives at `quality` is tried,
// each written with the fewest digits that read back as that float. Empty
// when no float on the scale of ten arrives at `quality` (ratios 3, 6, 12,
// 24, 47, 48, 49, 81, 83, 85, 94, 96 and 98 of 0 to 100 have none). Shared
// by the identity test and the benchmark.
inline std::string OggencQuality(float quality) {
  constexpr int kNeighbours = 8;  // floats tried on either side
  const float middle = static_cast<float>(static_cast<double>(quality) * 10.0);
  std::string best;
  for (int side = -1; side <= 1; side += 2) {
    float tenths = middle;
    for (int step = 0; step <= kNeighbours; ++step) {
      if (static_cast<float>(static_cast<double>(tenths) * 0.1) == quality) {
        for (int digits = 1; digits <= 9; ++digits) {
          char text[64];
          std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(tenths));
          if (static_cast<float>(std::atof(text)) != tenths) continue;
          if (best.empty() || std::string(text).size() < best.size()) best = text;
          break;
        }
      }
      tenths = std::nextafter(tenths, side * 100.0f);
    }
  }
  return best;
}
