/*
 * Turns a digit string into a number, checking length, then characters, then range, and writes the
 * result last.
 */
#include "base/bounded_number.h"

bool ParseBoundedNumber(const std::string& text, int32_t least, int32_t most, int32_t* value) {
  size_t most_digits = 1;
  // For 256, rest runs 25, 2, giving 3 digits.
  for (int32_t rest = most / 10; rest > 0; rest /= 10) ++most_digits;
  if (text.empty() || text.size() > most_digits) return false;
  int64_t number = 0;  // ten digits at the most: no overflow
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < least || number > most) return false;
  *value = static_cast<int32_t>(number);
  return true;
}
