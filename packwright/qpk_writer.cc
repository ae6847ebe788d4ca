#include "packwright/qpk_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "archive_linker_interface.h"
#include "little_endian.h"
#include "packwright/copy_buffer.h"
#include "packwright/qpk_standing.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"
#include "platform/temporary_file.h"

namespace {

// Closes the file it holds on every way out.
class ScopedFile {
 public:
  explicit ScopedFile(platform::FileHandle file) : file_(file) {}
  ~ScopedFile() { platform::CloseFile(file_); }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  bool valid() const { return file_ != platform::kInvalidFile; }
  platform::FileHandle get() const { return file_; }

 private:
  platform::FileHandle file_;
};

// Phase 1: size and last-write time of every source, as the caller
// examined it or from one look-up of its name; the source is opened only
// when it is stored.
int32_t ExamineSources(CQpkRegistry& registry, CQpkWorkerHost& host) {
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    for (CQpkEntry& entry : registry.volume(v).entries) {
      if (entry.path.empty()) continue;
      platform::FileFacts facts;
      if (entry.examined) {
        facts = entry.examined_facts;
      } else if (!platform::GetReadableFileFacts(entry.path.c_str(), &facts)) {
        host.SetCurrentFile(entry.path);
        return kLinkSourceMissing;
      }
      // Sizes are 32 bits in the format; a larger source cannot be stored.
      if (facts.size > std::numeric_limits<uint32_t>::max()) {
        host.SetCurrentFile(entry.path);
        return kLinkFileError;
      }
      entry.data_size = static_cast<uint32_t>(facts.size);
      entry.write_time = facts.write_time;
    }
  }
  return kLinkOk;
}

// Phase 2: for every link number, the last registration in volume order.
void BuildLinkMap(CQpkRegistry& registry) {
  std::vector<QpkLinkPair>& map = registry.link_map();
  map.assign(static_cast<size_t>(registry.highest_link()) + 1, QpkLinkPair());
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    int32_t index = 0;
    for (const CQpkEntry& entry : registry.volume(v).entries) {
      map[entry.link] = QpkLinkPair{v, ++index};
    }
  }
}

// Phase 3.
void BuildHeaders(CQpkRegistry& registry) {
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    for (CQpkEntry& entry : registry.volume(v).entries) {
      const char* name = entry.path.c_str() + qpk::FileNameOffset(entry.path.c_str());
      uint64_t size = qpk::HeaderSize(std::char_traits<char>::length(name));
      entry.header.assign(size, 0);
      qpk::BuildEntryHeader(entry.header.data(), static_cast<uint32_t>(size), entry.data_size,
                            entry.write_time, name);
    }
  }
}

// The bytes of every volume by the archive's rule; false, with
// `*oversized` the first volume beyond the bound, when one is too large.
bool LayOutVolumes(CQpkRegistry& registry, int32_t* oversized) {
  bool fits = true;
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    CQpkVolume& volume = registry.volume(v);
    volume.size = 0;
    if (volume.entries.empty()) continue;
    uint64_t entry_bytes = 0;
    for (const CQpkEntry& entry : volume.entries) {
      entry_bytes += ArchiveEntrySize(entry.header.size(), entry.data_size);
    }
    volume.size = ArchiveVolumeSize(volume.entries.size(), entry_bytes, registry.highest_link());
    if (fits && !ArchiveVolumeFits(volume.size)) {
      fits = false;
      *oversized = v;
    }
  }
  return fits;
}

// Phase 4, once every volume fits: each volume's sectors, behind one
// another, end at its footer's sector, which fits 3 bytes.
void BuildPointerTables(CQpkRegistry& registry) {
  const uint64_t link_map_size = qpk::LinkMapSize(registry.highest_link());
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    CQpkVolume& volume = registry.volume(v);
    const uint64_t n = volume.entries.size();
    if (n == 0) continue;
    const uint64_t table_size = qpk::PointerTableSize(n);
    volume.pointer_table.assign(table_size, 0);
    uint8_t* table = volume.pointer_table.data();
    qpk::PutSector(table, static_cast<uint32_t>(table_size / qpk::kSectorSize));
    uint64_t offset = table_size + link_map_size;
    for (uint64_t k = 1; k <= n; ++k) {
      qpk::PutSector(table + 3 * k, static_cast<uint32_t>(offset / qpk::kSectorSize));
      const CQpkEntry& entry = volume.entries[k - 1];
      offset += ArchiveEntrySize(entry.header.size(), entry.data_size);
    }
    qpk::PutSector(table + 3 * (n + 1), static_cast<uint32_t>(offset / qpk::kSectorSize));
  }
}

// Copies the source's first `size` bytes through `buffer`: one read of the
// whole size, one write. A source that shrank cannot be stored.
int32_t CopyThroughBuffer(const ScopedFile& source, const ScopedFile& volume_file, uint32_t size,
                          CCopyBuffer& buffer) {
  if (!buffer.Reserve(size)) return kLinkNoMemory;
  uint32_t done = 0;
  if (!platform::ReadFile(source.get(), buffer.GetData(), size, &done) || done != size) {
    return kLinkFileError;
  }
  if (!platform::WriteFile(volume_file.get(), buffer.GetData(), size)) return kLinkFileError;
  return kLinkOk;
}

// The bytes of a volume not yet written: the tables and the first header,
// then the data of each small entry, its fill and the next header (or the
// footer) go out in one write each. Each write goes out while the current
// file is the one that a write of these pieces one by one would have named
// on a failure.
class PendingBytes {
 public:
  void Append(const uint8_t* data, size_t size) {
    if (size != 0) std::memcpy(Space(size), data, size);
  }
  void Append(const std::vector<uint8_t>& data) { Append(data.data(), data.size()); }
  uint8_t* AppendZeros(size_t size) {
    uint8_t* space = Space(size);
    if (size != 0) std::memset(space, 0, size);
    return space;
  }
  // Room for `size` more bytes, left as they are: for a caller that fills
  // every one of them. Throws std::bad_alloc when memory runs out.
  uint8_t* Space(size_t size) {
    if (size > capacity_ - size_) Grow(size);
    uint8_t* space = bytes_.get() + size_;
    size_ += size;
    return space;
  }
  // Writes and forgets them; false when the write failed.
  bool Flush(const ScopedFile& file) {
    if (size_ == 0) return true;
    const bool written =
        platform::WriteFile(file.get(), bytes_.get(), static_cast<uint32_t>(size_));
    size_ = 0;
    return written;
  }
  void Clear() { size_ = 0; }

 private:
  void Grow(size_t more) {
    const size_t capacity = std::max(size_ + more, 2 * capacity_);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[capacity]);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

bool SameFacts(const platform::FileFacts& facts, const CQpkEntry& entry) {
  return facts.size == entry.data_size && facts.write_time == entry.write_time;
}

// True when the source still is as examined once its bytes are read: a
// change during the copy shows in its size or time.
bool UnchangedSince(const ScopedFile& source, const CQpkEntry& entry) {
  platform::FileFacts facts;
  return platform::GetFileFacts(source.get(), &facts) && SameFacts(facts, entry);
}

// Sources up to this size are read into the pending bytes and go out with
// them: for small files one read and a larger write cost less than a copy
// of their own from file to file.
constexpr uint32_t kReadThroughLimit = 64u << 10;

// Phase 5 for the data of one entry, once its header is written: a small
// source is read into `pending`, a larger one copied directly. Its fill is
// left to the pending bytes.
int32_t CopyEntryData(const CQpkEntry& entry, const ScopedFile& volume_file, CCopyBuffer& buffer,
                      PendingBytes& pending, CQpkWorkerHost& host) {
  platform::FileFacts facts;
  ScopedFile source(platform::OpenFileForRead(entry.path.c_str(), &facts));
  host.SetCurrentFile(entry.path);
  // A source the caller examined is looked at here for the first time: one
  // that cannot be opened is missing, as phase 1 finds the others.
  if (!source.valid()) return entry.examined ? kLinkSourceMissing : kLinkFileError;
  // The file opened by the name must be the one examined: one replaced or
  // changed since (another size or time) would be stored other than its
  // header says, or cut short.
  if (!SameFacts(facts, entry)) return kLinkFileError;
  // A 0-byte source has no copy buffer: it fails as memory does.
  if (entry.data_size == 0) return kLinkNoMemory;
  if (entry.data_size <= kReadThroughLimit) {
    uint32_t done = 0;
    uint8_t* space = pending.Space(entry.data_size);
    if (!platform::ReadFile(source.get(), space, entry.data_size, &done) ||
        done != entry.data_size) {
      return kLinkFileError;
    }
    return UnchangedSince(source, entry) ? kLinkOk : kLinkFileError;
  }
  // The system copies from file to file where it can, which moves every
  // byte once; elsewhere the bytes go through the copy buffer.
  uint32_t done = 0;
  switch (platform::CopyFileData(source.get(), volume_file.get(), entry.data_size, &done)) {
    case platform::DirectCopyResult::kCopied:
      if (done != entry.data_size) return kLinkFileError;  // the source shrank
      break;
    case platform::DirectCopyResult::kFailed:
      return kLinkFileError;
    case platform::DirectCopyResult::kUnsupported: {
      int32_t result = CopyThroughBuffer(source, volume_file, entry.data_size, buffer);
      if (result != kLinkOk) return result;
      break;
    }
  }
  return UnchangedSince(source, entry) ? kLinkOk : kLinkFileError;
}

// The volume files of one link, each written under a temporary name beside
// its own. They replace the volumes of an earlier link, together with the
// caller's companion files, only when every one of them is complete, and
// then all or none; otherwise they and the companions are removed, and the
// earlier volumes stay exactly as they were (or stay absent).
class TemporaryVolumes {
 public:
  // Room for every volume, so that recording one never fails once its
  // file exists.
  explicit TemporaryVolumes(const QpkSetPlacement& placement) : placement_(placement) {
    volumes_.reserve(qpk::kVolumeCount);
  }
  ~TemporaryVolumes() {
    if (keep_) return;
    for (const platform::Replacement& volume : volumes_) {
      platform::RemoveFile(volume.temporary.c_str());
    }
    for (const platform::Replacement& companion : placement_.companions) {
      platform::RemoveFile(companion.temporary.c_str());
    }
  }
  TemporaryVolumes(const TemporaryVolumes&) = delete;
  TemporaryVolumes& operator=(const TemporaryVolumes&) = delete;

  // Creates the temporary file of the volume `final_name`; kInvalidFile
  // when it cannot be made, or when a folder stands at `final_name`, where
  // no volume could be put later.
  platform::FileHandle Create(const std::string& final_name) {
    if (platform::IsFolder(final_name.c_str())) return platform::kInvalidFile;
    platform::Replacement volume;
    volume.final_path = final_name;
    platform::FileHandle file =
        platform::CreateTemporaryFile(final_name.c_str(), ".tmp", &volume.temporary);
    if (file == platform::kInvalidFile) return file;
    volumes_.push_back(std::move(volume));
    return file;
  }
  // Puts every volume and companion in place, all or nothing. On failure
  // `*failed` names the file that could not be replaced.
  int32_t PutInPlace(std::string* failed) {
    std::vector<platform::Replacement> set = volumes_;
    set.insert(set.end(), placement_.companions.begin(), placement_.companions.end());
    if (set.empty()) return kLinkOk;  // every volume stood current
    const platform::SetResult result = platform::PutSetInPlace(set, placement_.journal);
    if (result.in_place) {
      keep_ = true;  // nothing is left to remove
      return kLinkOk;
    }
    *failed = result.failed_path;
    // A set that could not be taken back is finished by the next run from
    // its journal, which names these temporaries: they stay.
    if (!result.restored) keep_ = true;
    if (result.folder) return kLinkFileError;
    switch (result.failure) {
      case platform::FileFailure::kHeld:
        return kLinkReplaceHeld;
      case platform::FileFailure::kDenied:
        return kLinkReplaceDenied;
      case platform::FileFailure::kReadOnly:
        return kLinkReplaceReadOnly;
      case platform::FileFailure::kOther:
        break;
    }
    return kLinkFileError;
  }

 private:
  const QpkSetPlacement& placement_;
  std::vector<platform::Replacement> volumes_;
  bool keep_ = false;
};

// Phase 5 for one volume: tables, entries, footer, into `volume_file`.
int32_t WriteVolume(CQpkRegistry& registry, int32_t v, const ScopedFile& volume_file,
                    const std::vector<uint8_t>& link_map, CCopyBuffer& buffer,
                    PendingBytes& pending, int64_t* stored, CQpkWorkerHost& host) {
  const CQpkVolume& volume = registry.volume(v);
  const int64_t file_count = registry.file_count();
  pending.Clear();
  pending.Append(volume.pointer_table);
  try {
    pending.Append(link_map);
  } catch (const std::bad_alloc&) {
    return kLinkFileError;
  }

  for (const CQpkEntry& entry : volume.entries) {
    if (host.TestCancel()) return kLinkCancelled;
    pending.Append(entry.header);
    if (!pending.Flush(volume_file)) return kLinkFileError;
    int32_t result = CopyEntryData(entry, volume_file, buffer, pending, host);
    if (result != kLinkOk) return result;
    pending.AppendZeros(qpk::FillSize(entry.header.size(), entry.data_size));
    ++*stored;
    host.SetProgress(static_cast<int32_t>(*stored * 100 / file_count));
  }

  uint8_t footer[qpk::kFooterSize];
  qpk::BuildFooter(footer, v, static_cast<uint32_t>(volume.entries.size()));
  pending.Append(footer, sizeof(footer));
  if (!pending.Flush(volume_file)) return kLinkFileError;
  return kLinkOk;
}

// Phase 5: every volume under its temporary name, then all put in place.
int32_t WriteVolumeFiles(CQpkRegistry& registry, const std::string& base_name, CQpkWorkerHost& host,
                         const QpkSetPlacement& placement, TemporaryVolumes& temporaries) {
  CCopyBuffer buffer;
  PendingBytes pending;
  int64_t stored = 0;
  const std::vector<uint8_t> link_map = QpkLinkMapBytes(registry);
  std::vector<int32_t> states(qpk::kVolumeCount + 1, kVolumeNotLinked);
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) registry.volume(v).state = kVolumeNotLinked;
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    if (host.TestCancel()) return kLinkCancelled;
    CQpkVolume& volume = registry.volume(v);
    if (volume.entries.empty()) continue;
    const std::string file_name = QpkVolumeFileName(base_name, v);
    host.SetCurrentVolume(file_name);
    if (!placement.rewrite_all && QpkStandingVolumeIsCurrent(registry, v, file_name, link_map)) {
      // Left as it stands: its bytes, its time and its file stay.
      states[v] = kVolumeCurrent;
      stored += static_cast<int64_t>(volume.entries.size());
      host.SetProgress(static_cast<int32_t>(stored * 100 / registry.file_count()));
      continue;
    }
    // Closed before the temporaries are renamed or removed.
    ScopedFile volume_file(temporaries.Create(file_name));
    if (!volume_file.valid()) return kLinkFileError;
    int32_t result =
        WriteVolume(registry, v, volume_file, link_map, buffer, pending, &stored, host);
    if (result != kLinkOk) return result;
    // Complete: under SOURCE_DATE_EPOCH it takes no later time.
    if (!platform::ClampFileWriteTime(volume_file.get())) return kLinkFileError;
    states[v] = kVolumeWritten;
  }
  std::string failed;
  const int32_t placed = temporaries.PutInPlace(&failed);
  if (placed != kLinkOk) {
    host.SetCurrentVolume(failed);
    host.SetCurrentFile(std::string());
    return placed;
  }
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) registry.volume(v).state = states[v];
  host.SetProgress(100);
  return kLinkOk;
}

}  // namespace

std::string QpkVolumeFileName(const std::string& base_name, int32_t volume) {
  return base_name + static_cast<char>('A' + volume - 1) + ".qpk";
}

int32_t BuildQpkTables(CQpkRegistry& registry, int32_t* oversized_volume) {
  if (registry.empty()) return kLinkOk;
  try {
    BuildLinkMap(registry);
    BuildHeaders(registry);
    int32_t oversized = 0;
    if (!LayOutVolumes(registry, &oversized)) {
      if (oversized_volume != nullptr) *oversized_volume = oversized;
      return kLinkVolumeTooLarge;
    }
    BuildPointerTables(registry);
    return kLinkOk;
  } catch (const std::bad_alloc&) {
    return kLinkNoMemory;
  }
}

int32_t WriteQpkVolumes(CQpkRegistry& registry, const std::string& base_name, CQpkWorkerHost& host,
                        const QpkSetPlacement& placement) {
  // Removes the companions on every way out but success.
  TemporaryVolumes temporaries(placement);
  if (registry.empty()) return kLinkOk;
  // Sizes of an earlier link are not this one's.
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) registry.volume(v).size = 0;
  int32_t result = ExamineSources(registry, host);
  if (result != kLinkOk) return result;
  int32_t oversized = 0;
  result = BuildQpkTables(registry, &oversized);
  try {
    if (result == kLinkVolumeTooLarge) {
      host.SetCurrentVolume(QpkVolumeFileName(base_name, oversized));
      host.SetCurrentFile(std::string());
    }
    if (result != kLinkOk) return result;
    return WriteVolumeFiles(registry, base_name, host, placement, temporaries);
  } catch (const std::bad_alloc&) {
    return kLinkNoMemory;  // the volume's file name
  }
}
