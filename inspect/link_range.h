#pragma once

#include <cstdint>
#include <string>

#include "archive_linker_interface.h"

// The link numbers that `--link` selects: N, or N-M with N <= M.
struct LinkRange {
  int32_t first = 1;
  int32_t last = kArchiveHighestLink;
  bool Contains(int32_t link) const { return link >= first && link <= last; }
};

// Reads "N" or "N-M" (decimal, 1 to 65535, N <= M); false for any other text.
bool ParseLinkRange(const std::string& text, LinkRange* range);
