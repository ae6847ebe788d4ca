// Any bytes as two volumes of one set (the input, and the input with its
// footer's volume number moved on by one): the reader stays inside them,
// every entry it calls readable lies inside its file, and its data can be
// read in full.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "inspect/entry_data.h"
#include "inspect/qpk_volume_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> second(data, data + size);
  if (size >= 8) second[size - 8] = static_cast<uint8_t>(second[size - 8] + 1);
  QpkVolumeSet set;
  set.base = "f";
  std::vector<std::string> problems;
  const uint8_t* images[] = {data, second.data()};
  for (int i = 0; i < 2; ++i) {
    set.volumes.emplace_back();
    QpkVolumeFile& v = set.volumes.back();
    v.display = i == 0 ? "fA.qpk" : "fB.qpk";
    v.name_volume = i + 1;
    v.source = std::make_unique<MemoryByteSource>(images[i], size);
    ReadQpkVolume(&v, &problems);
  }
  CheckQpkVolumeSet(&set, &problems);
  for (QpkVolumeFile& v : set.volumes) {
    for (const QpkStoredEntry& e : v.entries) {
      if (!e.readable) continue;
      if (e.DataOffset() + e.data_size > size) std::abort();
      uint64_t seen = 0;
      if (!ForEachDataPiece(v, e,
                            [&](const unsigned char*, uint32_t n) {
                              seen += n;
                              return true;
                            }) ||
          seen != e.data_size) {
        std::abort();
      }
    }
  }
  return 0;
}
