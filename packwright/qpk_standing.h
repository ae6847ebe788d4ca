#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packwright/qpk_registry.h"

// Whether the volume file that stands under a volume's name already holds
// what the link would write there, so that it need not be written again.

// The link map as every volume of `registry` stores it (LinkMapSize bytes),
// from the pairs that BuildQpkTables made.
std::vector<uint8_t> QpkLinkMapBytes(CQpkRegistry& registry);

// True when `file_name` is a plain file of exactly the size that volume `v`
// of `registry` (its tables built) would take, whose pointer table, link
// map, entry headers (names, sizes, times) and footer are byte for byte
// those the writer would write. The entries' data are not read: a source
// of the same size and time is taken to be the same file, as the timetable
// takes it. A volume that is cut, damaged in its tables or of another layout
// answers false, as does one that cannot be read, and one whose time is
// later than SOURCE_DATE_EPOCH (a volume written now would get that time).
// Never throws.
bool QpkStandingVolumeIsCurrent(CQpkRegistry& registry, int32_t v, const std::string& file_name,
                                const std::vector<uint8_t>& link_map);
