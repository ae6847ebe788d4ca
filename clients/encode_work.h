#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_measurement.h"
#include "audio/wave_file.h"
#include "audio/wave_measure.h"
#include "base/cstring.h"
#include "base/file_reader.h"
#include "platform/file_system.h"
#include "platform/path_limit.h"

namespace cache {
class CEncodeCache;
}

// How the work of an encoding thread on one file ended. The thread shows
// nothing; the program's thread turns a failure into its messages with
// DescribeFailure.
struct EncodeOutcome {
  enum class Result {
    kEncoded,            // the complete replacement of the Ogg file is written
    kFailed,             // nothing to tell: an empty source, or Tunepress refused it
    kSourceTooLarge,     // the source is over 2 GiB
    kLoadFailed,         // reading the source failed or came up short
    kNoMemoryForSource,  // no memory for the source's image of `wanted` bytes
    kNoMemoryForResult,  // no memory for Tunepress's result of `wanted` bytes
    kWriteFailed,        // writing the replacement failed
  };
  Result result = Result::kFailed;
  int32_t wanted = 0;  // the bytes asked for, for the kNoMemory results
  // For a replacement not written: whether its path was too long for the
  // system (platform::LastFailureLength, taken on the encoding thread).
  platform::PathLengthVerdict path_length;

  // The messages of a failed outcome for the source `source_path` and the
  // Ogg file `ogg_path`, shown in this order before the caller's own: the
  // memory message of a failed allocation (for *memory_wanted bytes; 0 for
  // none, see CMemory::ReportAllocFailure), then *message (empty for none;
  // a path too long for the system adds its line, PathTooLongText).
  // Touches nothing but its arguments; the program's thread calls it, as
  // the one that shows messages.
  void DescribeFailure(const CString& source_path, const CString& ogg_path, int32_t* memory_wanted,
                       CString* message) const;
};

// The measurement of a WAV file's sample data that its work may ask for
// (--audio): set before the work is handed over, left by the thread.
struct MeasureWork {
  bool wanted = false;  // measure the file
  CWaveFile wave;       // its header's facts, as the program's thread read them
  double silence_dbfs = -60;
  // Left by the thread when `wanted`: kMeasured with `measurement` set, or
  // why the file was not measured (nothing to tell: its header's rules tell
  // of a format that is not PCM, a failed read fails the encoding too).
  MeasureResult result = MeasureResult::kReadFailed;
  AudioMeasurement measurement;
};

// Sees the sample data of a WAV file as an encoding thread reads it, so that
// a further step on the file (a measurement, say) needs no read of its own.
// Called on the encoding thread only, while the file's work is running.
class IWaveDataObserver {
 public:
  // The next `size` bytes of the file's "data" chunk: every byte of it once,
  // in order, in pieces as they are read (at most the read block's size).
  virtual void Observe(const unsigned char* data, uint32_t size) = 0;

 protected:
  ~IWaveDataObserver() = default;
};

// One WAV file's work for an encoding thread (clients/encode_step.h): what
// the program's thread sets before it hands the work over, and what the
// thread leaves in it. While a thread has it, no other thread touches it.
struct EncodeWork {
  // Set before it is handed over.
  // The WAV file, open: the thread reads it in blocks (or, with an encoder
  // that takes only whole images, its whole image), then closes it.
  std::unique_ptr<CFileReader> source;
  // False for a file that is only measured (measure.wanted): an Ogg file
  // that stands current, or a "wav" row's file. Then nothing is encoded or
  // written, `outcome` is left as it is and only `measure` is left.
  bool encode = true;
  MeasureWork measure;
  int32_t ratio = 0;
  CString ogg_path;  // the Ogg file's path; the result goes to its replacement
  // The run's encode cache, or null: the thread looks the file up there
  // first and takes a valid entry's bytes instead of encoding; after a
  // miss it queues the encoded bytes to be stored. Counted for `row`.
  cache::CEncodeCache* cache = nullptr;
  int row = 0;
  // Whether the thread syncs the replacement before it hands it back
  // (kSynced), or leaves that to the program's thread (kLeftToCaller: see
  // COggEncoder::DurabilityFor).
  platform::Durability durability = platform::Durability::kSynced;
  // When set, sees the sample data as it streams (the data chunk as the
  // encoder finds it); `data_observed` then tells whether it saw all of it.
  // The thread sets its own meter here for `measure`, unless one is set.
  IWaveDataObserver* data_observer = nullptr;
  // Only fills the cache (a shard run): the Ogg stream is looked up and
  // stored as above, but no replacement is written; `partial` stays empty.
  bool store_only = false;

  // Left by the thread, read once the work has ended.
  EncodeOutcome outcome;
  std::string partial;         // the complete replacement of the Ogg file, on success
  bool from_cache = false;     // the replacement holds a cache entry's bytes
  bool data_observed = false;  // data_observer saw every byte of the data chunk
  bool succeeded() const { return outcome.result == EncodeOutcome::Result::kEncoded; }
};
