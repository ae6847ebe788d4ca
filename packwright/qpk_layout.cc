#include "packwright/qpk_layout.h"

#include <cstring>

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

void PutUint16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutUint32(uint8_t* at, uint32_t value) {
  PutUint16(at, value & 0xFFFF);
  PutUint16(at + 2, value >> 16);
}

void PutSector(uint8_t* at, uint32_t sector) {
  PutUint16(at, sector & 0xFFFF);
  at[2] = static_cast<uint8_t>(sector >> 16);
}

void BuildEntryHeader(uint8_t* header, uint32_t header_size, uint32_t data_size,
                      uint64_t write_time, const char* name) {
  PutUint32(header, header_size);
  PutUint32(header + 4, data_size);
  PutUint32(header + 8, static_cast<uint32_t>(write_time));
  PutUint32(header + 12, static_cast<uint32_t>(write_time >> 32));
  std::memcpy(header + 16, name, std::strlen(name));
}

void BuildFooter(uint8_t* footer, int32_t volume, uint32_t entries) {
  std::memset(footer, 0, kFooterSize);
  footer[0] = 'N';
  footer[1] = 'L';
  PutUint16(footer + 2, 1);
  PutUint32(footer + 4, kFooterSize);
  footer[8] = static_cast<uint8_t>(volume);
  PutUint16(footer + 9, entries);
}

}  // namespace qpk
