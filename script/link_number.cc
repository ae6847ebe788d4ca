/*
 * Turns file names and drive indexes into archive numbers, answering bad input with marked values
 * instead of errors. A name goes through the digit scan, then the offset is added in 64 bits, and
 * only then is the range checked.
 */
#include "script/link_number.h"

#include <climits>

#include "platform/text_encoding.h"

int32_t FileNumberOf(const CString& name) { return FileNumberOf(name.GetText(), name.GetLength()); }

int32_t FileNumberOf(const char* text, int length) {
  int i = 0;
  while (i < length) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A trail byte may look like a digit: in "\x81" "1.wav" both bytes are skipped, giving -1. A
    // lead byte at the end puts `i` one past `length`, which `<` also ends.
    if (platform::IsCp932LeadByte(c)) {
      i += 2;
      continue;
    }
    if (c >= '0' && c <= '9') {
      int64_t value = 0;
      for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping at the first excess keeps `value` far from overflowing 64 bits, however many
        // digits follow.
        if (value > INT32_MAX) return INT32_MAX;
      }
      return static_cast<int32_t>(value);
    }
    ++i;
  }
  return -1;
}

LinkNumber LinkNumberOf(const CString& name, int32_t link_offset) {
  return LinkNumberOf(name.GetText(), name.GetLength(), link_offset);
}

LinkNumber LinkNumberOf(const char* name, int length, int32_t link_offset) {
  LinkNumber result;
  const int32_t number = FileNumberOf(name, length);
  if (number == -1) return result;
  result.numbered = true;
  result.sum = static_cast<int64_t>(number) + link_offset;
  // Digits beyond 32 bits (INT32_MAX here) are refused as they are: no
  // offset may bring them back into range.
  if (number != INT32_MAX && result.sum <= INT32_MAX && result.sum >= INT32_MIN) {
    result.link = static_cast<int32_t>(result.sum);
  }
  result.accepted = result.link >= 1 && result.link <= kArchiveHighestLink;
  return result;
}

int32_t VolumeOfDrive(int32_t drive_index) {
  return drive_index >= 0 && drive_index < kArchiveVolumeCount ? drive_index + 1 : 0;
}
