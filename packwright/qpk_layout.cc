/*
 * Finds the file name in a CP932 path and writes sector numbers, entry headers and footers with
 * little-endian numbers. The writers take no buffer length, and sector numbers, volume numbers and
 * entry counts too wide for their fields are cut silently, so callers must provide the room and
 * check the ranges first.
 */
#include "packwright/qpk_layout.h"

#include <cstring>

#include "little_endian.h"
#include "platform/text_encoding.h"

namespace qpk {

size_t FileNameOffset(const char* path) {
  size_t name = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    unsigned char b = static_cast<unsigned char>(path[i]);
    if (platform::IsCp932LeadByte(b)) {
      // The trail byte is never a separator; a lead byte at the very end
      // has no trail byte to skip.
      if (path[i + 1] == '\0') break;
      ++i;
    } else if (b == '\\') {
      name = i + 1;
    }
  }
  return name;
}

void PutSector(uint8_t* at, uint32_t sector) {
  WriteLe16(at, static_cast<uint16_t>(sector & 0xFFFF));
  at[2] = static_cast<uint8_t>(sector >> 16);
}

void BuildEntryHeader(uint8_t* header, uint32_t header_size, uint32_t data_size,
                      uint64_t write_time, const char* name) {
  WriteLe32(header, header_size);
  WriteLe32(header + 4, data_size);
  WriteLe32(header + 8, static_cast<uint32_t>(write_time));
  WriteLe32(header + 12, static_cast<uint32_t>(write_time >> 32));
  // The closing zero is not copied but comes from the caller's zeroed header: a 15-byte name fits
  // in 32 bytes, a 16-byte one needs 48.
  std::memcpy(header + 16, name, std::strlen(name));
}

void BuildFooter(uint8_t* footer, int32_t volume, uint32_t entries) {
  std::memset(footer, 0, kFooterSize);
  footer[0] = 'N';
  footer[1] = 'L';
  WriteLe16(footer + 2, 1);
  WriteLe32(footer + 4, kFooterSize);
  footer[8] = static_cast<uint8_t>(volume);
  WriteLe16(footer + 9, static_cast<uint16_t>(entries));
}

}  // namespace qpk
