#pragma once

#include <cstdint>
#include <functional>

#include "inspect/qpk_volume.h"

// Hands the data of a readable entry to `sink` in pieces of at most 1 MiB,
// in order; false when the volume cannot be read or `sink` answers false.
bool ForEachDataPiece(QpkVolumeFile& volume, const QpkStoredEntry& entry,
                      const std::function<bool(const unsigned char* data, uint32_t size)>& sink);
