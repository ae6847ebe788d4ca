#pragma once

#include <cstdint>
#include <string>

// Reads `text` as a whole number from `least` to `most` (0 <= least <=
// most): ASCII decimal digits and nothing else (no sign, no space, nothing
// after them), at most as many as `most` has, leading zeros counted among
// them, so that no text can overflow. False, with *value untouched, for any
// other text.
bool ParseBoundedNumber(const std::string& text, int32_t least, int32_t most, int32_t* value);
