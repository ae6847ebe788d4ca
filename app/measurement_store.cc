/*
 * Carries audio measurements from one run to the next through a file in the current folder. Load
 * fills records_ and keeps the raw bytes in loaded_; Find answers from records_ and Remember adds
 * to it, both noting the path in used_. Save then picks what to keep and compares the new bytes
 * with loaded_ to skip a needless write. Load comes first, since it empties all three.
 */
#include "app/measurement_store.h"

#include <new>

#include "audio/loudness_meter.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "platform/file_system.h"

void CMeasurementStore::Load() {
  records_.clear();
  used_.clear();
  loaded_.clear();
  CFileReader reader;
  if (!reader.Open(kMeasurementFileName)) return;
  CMemory image;
  if (reader.ReadWhole(&image) != CFileReader::WholeResult::kRead) return;
  const size_t size = static_cast<size_t>(image.GetSize());
  if (measurement_file::Parse(image.GetData(), size, LoudnessMeterVersion(), &records_) !=
      measurement_file::ReadResult::kRead) {
    return;
  }
  try {
    loaded_.assign(reinterpret_cast<const char*>(image.GetData()), size);
  } catch (const std::bad_alloc&) {
    // Compared with nothing, the file is written again at the end.
  }
}

bool CMeasurementStore::Find(const CString& path, uint64_t size, uint64_t write_time,
                             double silence_dbfs, AudioMeasurement* out) {
  // The path stays out of used_ here, so a complete Save drops its old record unless Remember
  // stores a new one.
  if (ignore_) return false;
  const auto found = records_.find(path.GetText());
  if (found == records_.end() || found->second.size != size ||
      found->second.write_time != write_time ||
      found->second.measurement.silence_dbfs != silence_dbfs) {
    return false;
  }
  try {
    used_.insert(found->first);
    *out = found->second.measurement;
  } catch (const std::bad_alloc&) {
    return false;  // measured again
  }
  return true;
}

void CMeasurementStore::Remember(const CString& path, uint64_t size, uint64_t write_time,
                                 const AudioMeasurement& measurement) {
  try {
    RememberedMeasurement& record = records_[path.GetText()];
    record.size = size;
    record.write_time = write_time;
    record.measurement = measurement;
    used_.insert(path.GetText());
  } catch (const std::bad_alloc&) {
    // Not remembered: measured again next time.
  }
}

bool CMeasurementStore::Save(bool complete) {
  std::string bytes;
  try {
    RememberedMeasurements kept;
    if (complete) {
      // The result of find is dereferenced unchecked: a path enters used_ only once records_ holds
      // it, and records go only in Load, which clears used_ too.
      for (const std::string& path : used_) kept.insert(*records_.find(path));
    }
    const RememberedMeasurements& written = complete ? kept : records_;
    // Nothing to remember and nothing remembered before: no file is made.
    platform::FileFacts facts;
    // A file that exists but could not be taken leaves loaded_ empty as well; the check on disk
    // lets it be replaced even when there is nothing to write.
    if (written.empty() && loaded_.empty() &&
        !platform::GetReadableFileFacts(kMeasurementFileName, &facts)) {
      return true;
    }
    if (!measurement_file::Write(written, LoudnessMeterVersion(), &bytes)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (bytes == loaded_) return true;  // it stands as it would be written
  if (platform::ReplaceRunFileContents(kMeasurementFileName, bytes.data(),
                                       static_cast<uint32_t>(bytes.size())) !=
      platform::ReplaceResult::kReplaced) {
    return false;
  }
  // Keeps the comparison true for a later Save on the same object.
  loaded_ = bytes;
  return true;
}
