/*
 * Asks the volume for one piece at a time into a reused buffer, so that a large entry is never
 * requested whole; an entry without data succeeds without a call of `sink`.
 */
#include "inspect/entry_data.h"

#include <vector>

bool ForEachDataPiece(QpkVolumeFile& volume, const QpkStoredEntry& entry,
                      const std::function<bool(const unsigned char* data, uint32_t size)>& sink) {
  constexpr uint32_t kPiece = 1 << 20;
  std::vector<unsigned char> buffer;
  uint64_t at = entry.DataOffset();
  uint32_t left = entry.data_size;
  while (left > 0) {
    const uint32_t n = left < kPiece ? left : kPiece;
    if (!volume.source->ReadBytes(at, n, &buffer)) return false;
    if (!sink(buffer.data(), n)) return false;
    at += n;
    left -= n;
  }
  return true;
}
