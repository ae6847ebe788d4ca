#include "clients/encode_step.h"

#include <cstring>
#include <new>

#include "audio/wave_measure.h"
#include "cache/encode_cache.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"

namespace encode_step {

namespace {

using Result = EncodeOutcome::Result;

EncodeOutcome Outcome(Result result, int32_t wanted = 0) {
  EncodeOutcome outcome;
  outcome.result = result;
  outcome.wanted = wanted;
  return outcome;
}

// The replacement of the work's Ogg file of `size` bytes at `data`; none
// for a work that only fills the cache.
EncodeOutcome WriteWorkPartial(EncodeWork* work, const void* data, size_t size) {
  if (work->store_only) return Outcome(Result::kEncoded);
  return WritePartial(data, static_cast<uint32_t>(size), work->ogg_path, &work->partial,
                      work->durability);
}

// The bytes of one range of the file (the sample data), handed out once and
// in order: of the bytes read at any offset, only those that continue the
// range from where the last ones ended are taken.
class CSequence {
 public:
  void Set(uint64_t start, uint64_t size) {
    next_ = start;
    end_ = start + size;
    set_ = true;
  }
  bool IsSet() const { return set_; }
  bool IsComplete() const { return set_ && next_ == end_; }
  uint64_t next() const { return next_; }
  uint64_t end() const { return end_; }
  // The part of the `n` bytes read at `offset` that comes next: `*skip`
  // bytes in, `*count` long. False when none of them does.
  bool Continue(uint64_t offset, uint32_t n, uint32_t* skip, uint32_t* count) {
    if (!set_ || next_ >= end_ || offset > next_ || offset + n <= next_) return false;
    const uint64_t last = offset + n < end_ ? offset + n : end_;
    *skip = static_cast<uint32_t>(next_ - offset);
    *count = static_cast<uint32_t>(last - next_);
    next_ = last;
    return true;
  }

 private:
  uint64_t next_ = 0;
  uint64_t end_ = 0;
  bool set_ = false;
};

// Shows `observer` the part of the `n` bytes read at `offset` that
// continues the sample data.
void Observe(IWaveDataObserver* observer, CSequence* observed, uint64_t offset, const void* data,
             uint32_t n) {
  uint32_t skip = 0;
  uint32_t count = 0;
  if (observer == nullptr || !observed->Continue(offset, n, &skip, &count)) return;
  observer->Observe(static_cast<const unsigned char*>(data) + skip, count);
}

// The work's measurement, fed the sample data as it streams: the data
// chunk's bytes in order, from where the program's thread found it to
// begin. A stream whose data chunk is not the one the header was read
// with leaves the meter incomplete, and the file is then measured again
// from the file.
class CStreamMeter final : public IWaveDataObserver {
 public:
  // True when the meter started: the stream is then to be shown to it.
  bool Start(const MeasureWork& measure) {
    next_ = measure.wave.data_offset;
    return meter_.Start(measure.wave, measure.silence_dbfs) == MeasureResult::kMeasured;
  }
  void Observe(const unsigned char* data, uint32_t size) override {
    if (!meter_.Feed(next_, data, size)) failed_ = true;
    next_ += size;
  }
  // kMeasured with *out set when the stream showed the whole data chunk.
  MeasureResult Finish(AudioMeasurement* out) {
    return failed_ ? MeasureResult::kNoMemory : meter_.Finish(out);
  }

 private:
  CWaveDataMeter meter_;
  uint64_t next_ = 0;
  bool failed_ = false;
};

// The open source as the stream encoder reads its header.
class CHeaderBytes final : public IWaveBytes {
 public:
  explicit CHeaderBytes(CFileReader* source) : source_(source) {}
  bool ReadAt(uint32_t offset, void* destination, uint32_t size) override {
    if (size == 0 || source_->ReadAt(offset, destination, size)) return true;
    failed_ = true;
    return false;
  }
  bool failed() const { return failed_; }

 private:
  CFileReader* source_;
  bool failed_ = false;
};

// The replacement of the Ogg file, written as the stream is made: pieces
// gathered up to the buffer's size, then written.
class CPartialSink final : public IOggSink {
 public:
  ~CPartialSink() { Abandon(); }

  // Kept apart so that the failure is told as the memory it is.
  bool AllocBuffer(uint32_t bytes) { return buffer_.TryAlloc(static_cast<int32_t>(bytes)); }
  bool Create(const CString& ogg_path) {
    file_ = platform::BeginReplacement(ogg_path.GetText(), &partial_);
    return file_ != platform::kInvalidFile;
  }
  bool Write(const unsigned char* data, uint32_t size) override {
    const uint32_t capacity = static_cast<uint32_t>(buffer_.GetSize());
    while (!failed_ && size > 0) {
      if (held_ == 0 && size >= capacity) {
        failed_ = !platform::WriteFile(file_, data, size);
        break;
      }
      uint32_t take = capacity - held_;
      if (take > size) take = size;
      std::memcpy(buffer_.GetData() + held_, data, take);
      held_ += take;
      data += take;
      size -= take;
      if (held_ == capacity) Flush();
    }
    return !failed_;
  }
  bool failed() const { return failed_; }
  // Writes what is held and closes the file, synced as `durability` says;
  // kEncoded with its name in *partial, or kWriteFailed with no file left.
  EncodeOutcome Close(platform::Durability durability, std::string* partial) {
    Flush();
    const platform::FileHandle file = file_;
    file_ = platform::kInvalidFile;
    platform::ReplaceResult written =
        platform::EndReplacement(file, !failed_, &partial_, durability);
    // Complete, the file takes SOURCE_DATE_EPOCH's time when that is set
    // and earlier, before the link reads its time or it is put in place.
    if (written == platform::ReplaceResult::kReplaced &&
        !platform::ClampPathWriteTime(partial_.c_str())) {
      platform::AbandonReplacement(partial_);
      written = platform::ReplaceResult::kWriteFailed;
    }
    if (written != platform::ReplaceResult::kReplaced) {
      partial_.clear();
      return Outcome(Result::kWriteFailed);
    }
    *partial = partial_;
    partial_.clear();
    return Outcome(Result::kEncoded);
  }
  // Closes and removes the file, when it is open.
  void Abandon() {
    if (file_ == platform::kInvalidFile) return;
    platform::EndReplacement(file_, false, &partial_, platform::Durability::kLeftToCaller);
    file_ = platform::kInvalidFile;
  }

 private:
  void Flush() {
    if (!failed_ && held_ > 0) failed_ = !platform::WriteFile(file_, buffer_.GetData(), held_);
    held_ = 0;
  }

  CMemory buffer_;
  uint32_t held_ = 0;
  platform::FileHandle file_ = platform::kInvalidFile;
  std::string partial_;
  bool failed_ = false;
};

// One encoding of the open source with the stream encoder into the
// replacement of its Ogg file. The sample data is fed as it is offered
// (read for another purpose, the cache's key) and the rest read here; the
// first failure is kept and ends the encoding.
class CStreamedEncoding {
 public:
  CStreamedEncoding(IOggStreamEncoder* encoder, CFileReader* source, IWaveDataObserver* observer,
                    CSequence* observed)
      : encoder_(encoder), source_(source), observer_(observer), observed_(observed) {}
  // An encoding that failed on the way is ended, so that the encoder holds
  // nothing of it.
  ~CStreamedEncoding() {
    if (begun_) encoder_->Finish();
  }

  EncodeOutcome Begin(int32_t ratio, const CString& ogg_path, const Buffers& buffers) {
    if (encoder_ == nullptr || source_ == nullptr) return Fail(Result::kFailed);
    const uint64_t size = source_->GetSize();
    if (size == 0) return Fail(Result::kFailed);
    if (size > 0x7FFFFFFFu) return Fail(Result::kSourceTooLarge);
    // No more than the file needs: a short file's buffer is its size.
    const uint32_t read_bytes =
        size < buffers.read_bytes ? static_cast<uint32_t>(size) : buffers.read_bytes;
    if (!read_buffer_.TryAlloc(static_cast<int32_t>(read_bytes))) {
      return Fail(Result::kNoMemoryForSource, static_cast<int32_t>(read_bytes));
    }
    if (!sink_.AllocBuffer(buffers.write_bytes)) {
      return Fail(Result::kNoMemoryForResult, static_cast<int32_t>(buffers.write_bytes));
    }
    if (!sink_.Create(ogg_path)) {
      Fail(Result::kFailed);
      outcome_.path_length = platform::LastFailureLength(ogg_path.GetText());
      return outcome_;
    }
    CHeaderBytes header(source_);
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
    if (!encoder_->Begin(&header, static_cast<uint32_t>(size), QualityOf(ratio), &sink_,
                         &data_offset, &data_size)) {
      return Fail(header.failed()  ? Result::kLoadFailed
                  : sink_.failed() ? Result::kWriteFailed
                                   : Result::kFailed);
    }
    begun_ = true;
    fed_.Set(data_offset, data_size);
    if (!observed_->IsSet()) observed_->Set(data_offset, data_size);
    return outcome_;
  }

  // Feeds the part of the `n` bytes read at `offset` that continues the
  // sample data.
  void Offer(uint64_t offset, const void* data, uint32_t n) {
    if (failed()) return;
    Observe(observer_, observed_, offset, data, n);
    uint32_t skip = 0;
    uint32_t count = 0;
    if (!fed_.Continue(offset, n, &skip, &count)) return;
    if (!encoder_->Write(static_cast<const unsigned char*>(data) + skip, count)) FailEncoder();
  }

  // Reads and feeds the sample data not fed yet.
  EncodeOutcome FeedRest() {
    const uint32_t capacity = static_cast<uint32_t>(read_buffer_.GetSize());
    while (!failed() && !fed_.IsComplete()) {
      fed_by_offers_ = false;
      const uint64_t offset = fed_.next();
      const uint64_t left = fed_.end() - offset;
      const uint32_t n = left < capacity ? static_cast<uint32_t>(left) : capacity;
      if (!source_->ReadAt(static_cast<uint32_t>(offset), read_buffer_.GetData(), n)) {
        return Fail(Result::kLoadFailed);
      }
      Offer(offset, read_buffer_.GetData(), n);
    }
    return outcome_;
  }

  // Ends the stream and closes the replacement.
  EncodeOutcome End(platform::Durability durability, std::string* partial) {
    partial->clear();
    if (failed()) return outcome_;
    begun_ = false;
    if (!encoder_->Finish()) {
      FailEncoder();
      return outcome_;
    }
    outcome_ = sink_.Close(durability, partial);
    return outcome_;
  }

  // True when every byte of the sample data came from Offer, none from
  // FeedRest's own reads.
  bool fed_by_offers() const { return fed_by_offers_ && fed_.IsComplete(); }

 private:
  bool failed() const { return outcome_.result != Result::kEncoded; }
  EncodeOutcome Fail(Result result, int32_t wanted = 0) {
    if (!failed()) outcome_ = Outcome(result, wanted);
    sink_.Abandon();
    return outcome_;
  }
  void FailEncoder() { Fail(sink_.failed() ? Result::kWriteFailed : Result::kFailed); }

  IOggStreamEncoder* encoder_;
  CFileReader* source_;
  IWaveDataObserver* observer_;
  CSequence* observed_;
  CSequence fed_;
  CMemory read_buffer_;
  CPartialSink sink_;
  bool fed_by_offers_ = true;
  bool begun_ = false;  // Begin succeeded, Finish not yet called
  EncodeOutcome outcome_ = Outcome(Result::kEncoded);
};

// The cache's reads of the source: `n` bytes at `offset`, each read also
// handed to `also` (when given).
template <class Also>
bool ReadForKey(CFileReader* source, uint64_t offset, void* destination, uint32_t n,
                const Also& also) {
  if (n == 0) return true;
  if (offset > 0xFFFFFFFFu || !source->ReadAt(static_cast<uint32_t>(offset), destination, n)) {
    return false;
  }
  also(offset, destination, n);
  return true;
}

// The Ogg stream written to `partial`, read back for the cache's store.
bool ReadBack(const std::string& partial, std::string* ogg) {
  platform::FileFacts facts;
  platform::FileHandle file = platform::OpenFileForRead(partial.c_str(), &facts);
  if (file == platform::kInvalidFile) return false;
  bool read = false;
  if (facts.size <= 0x7FFFFFFFu) {
    try {
      ogg->resize(static_cast<size_t>(facts.size));
      uint32_t done = 0;
      read = (facts.size == 0 ||
              platform::ReadFile(file, &(*ogg)[0], static_cast<uint32_t>(facts.size), &done)) &&
             done == facts.size;
    } catch (const std::bad_alloc&) {
      read = false;  // not stored; the file itself is complete
    }
  }
  platform::CloseFile(file);
  return read;
}

// EncodeFile with the work's cache and the stream encoder: the replacement
// from a valid entry, or encoded as the file streams (and queued to be
// stored). The key is read from the file in pieces, so that a hit never
// holds the WAV image; a miss is keyed again from the very bytes it
// encodes, read once for both.
EncodeOutcome StreamThroughCache(IOggStreamEncoder* encoder, EncodeWork* work,
                                 const Buffers& buffers) {
  CFileReader* source = work->source.get();
  if (source == nullptr) return Outcome(Result::kFailed);
  CSequence observed;
  auto observe = [work, &observed](uint64_t offset, const void* data, uint32_t n) {
    Observe(work->data_observer, &observed, offset, data, n);
  };
  auto plain = [source](uint64_t offset, void* destination, uint32_t n) {
    return ReadForKey(source, offset, destination, n, [](uint64_t, const void*, uint32_t) {});
  };
  if (work->data_observer != nullptr) {
    cache::WaveParts parts;
    if (cache::FindWaveParts(source->GetSize(), plain, &parts)) {
      observed.Set(parts.samples_offset, parts.samples_size);
    }
  }
  cache::CacheKey key;
  const bool keyed = work->cache->KeyOf(
      source->GetSize(),
      [source, &observe](uint64_t offset, void* destination, uint32_t n) {
        return ReadForKey(source, offset, destination, n, observe);
      },
      work->ratio, &key);
  if (keyed) {
    std::string ogg;
    // A hit is written exactly as the encoded bytes would be.
    if (work->cache->Lookup(work->row, key, &ogg)) {
      work->from_cache = true;
      work->data_observed = observed.IsComplete();
      return WritePartial(ogg.data(), static_cast<uint32_t>(ogg.size()), work->ogg_path,
                          &work->partial, work->durability);
    }
  }
  CStreamedEncoding encoding(encoder, source, work->data_observer, &observed);
  EncodeOutcome outcome = encoding.Begin(work->ratio, work->ogg_path, buffers);
  if (outcome.result != Result::kEncoded) return outcome;
  cache::CacheKey image_key;
  const bool rekeyed =
      keyed && work->cache->KeyOf(
                   source->GetSize(),
                   [source, &encoding](uint64_t offset, void* destination, uint32_t n) {
                     return ReadForKey(source, offset, destination, n,
                                       [&encoding](uint64_t at, const void* data, uint32_t count) {
                                         encoding.Offer(at, data, count);
                                       });
                   },
                   work->ratio, &image_key);
  outcome = encoding.FeedRest();
  if (outcome.result == Result::kEncoded) outcome = encoding.End(work->durability, &work->partial);
  if (outcome.result != Result::kEncoded) return outcome;
  work->data_observed = observed.IsComplete();
  // Stored under the key of the very bytes encoded: a file that changed
  // since its first key was read is never stored under the old one.
  std::string ogg;
  if (rekeyed && encoding.fed_by_offers() && ReadBack(work->partial, &ogg)) {
    work->cache->QueueStore(work->row, image_key, reinterpret_cast<const uint8_t*>(ogg.data()),
                            ogg.size());
  }
  return outcome;
}

// EncodeFile with the work's cache and an encoder of whole images.
EncodeOutcome EncodeThroughCache(IOggEncoder* encoder, EncodeWork* work, CMemory* image) {
  CFileReader* source = work->source.get();
  cache::CacheKey key;
  const bool keyed =
      source != nullptr && work->cache->KeyOf(
                               source->GetSize(),
                               [source](uint64_t offset, void* destination, uint32_t n) {
                                 return ReadForKey(source, offset, destination, n,
                                                   [](uint64_t, const void*, uint32_t) {});
                               },
                               work->ratio, &key);
  if (keyed) {
    std::string ogg;
    if (work->cache->Lookup(work->row, key, &ogg)) {
      work->from_cache = true;
      return WriteWorkPartial(work, ogg.data(), ogg.size());
    }
  }
  EncodeOutcome outcome = LoadSource(source, image);
  if (outcome.result != Result::kEncoded) return outcome;
  CResultBuffer output;
  outcome = EncodeToMemory(encoder, *image, work->ratio, &output);
  if (outcome.result != Result::kEncoded) return outcome;
  cache::CacheKey image_key;
  if (keyed && work->cache->KeyOf(image->GetData(), static_cast<size_t>(image->GetSize()),
                                  work->ratio, &image_key)) {
    work->cache->QueueStore(work->row, image_key, output.GetData(),
                            static_cast<size_t>(output.GetSize()));
  }
  return WriteWorkPartial(work, output.GetData(), static_cast<size_t>(output.GetSize()));
}

}  // namespace

void EncodeFile(IOggEncoder* encoder, IOggStreamEncoder* stream_encoder, EncodeWork* work,
                const Buffers& buffers) {
  // Nothing here may show a message or touch a global: this runs on an
  // encoding thread.
  work->data_observed = false;
  if (!work->encode) {
    if (work->measure.wanted) MeasureFromSource(work->source.get(), &work->measure);
    work->source.reset();  // closes the file
    return;
  }
  // Measured from the stream when the stream shows its samples; a meter
  // that does not start (a format that is not PCM) measures nothing.
  CStreamMeter meter;
  bool metering = false;
  if (work->measure.wanted && work->data_observer == nullptr) {
    metering = meter.Start(work->measure);
    if (metering) {
      work->data_observer = &meter;
    } else {
      MeasureFromSource(work->source.get(), &work->measure);
    }
  }
  // A work that only fills the cache writes no replacement: its stream is
  // made whole in memory, where the store takes it.
  if (work->store_only) stream_encoder = nullptr;
  if (stream_encoder != nullptr) {
    if (work->cache != nullptr) {
      work->outcome = StreamThroughCache(stream_encoder, work, buffers);
    } else {
      work->outcome = StreamToPartial(stream_encoder, work->source.get(), work->ratio,
                                      work->ogg_path, work->durability, work->data_observer,
                                      buffers, &work->partial, &work->data_observed);
    }
  } else {
    // An encoder of whole images: the source is loaded whole, and not
    // shown to the observer.
    CMemory image;  // freed when the file is done
    if (work->cache != nullptr) {
      work->outcome = EncodeThroughCache(encoder, work, &image);
    } else {
      work->outcome = LoadSource(work->source.get(), &image);
      if (work->succeeded()) {
        work->outcome = EncodeToPartial(encoder, image, work->ratio, work->ogg_path, &work->partial,
                                        work->durability);
      }
    }
  }
  if (metering) {
    work->data_observer = nullptr;
    work->measure.result =
        work->data_observed ? meter.Finish(&work->measure.measurement) : MeasureResult::kReadFailed;
    // Not all of it streamed by (an encoder of whole images, a failed
    // encoding): read from the file.
    if (work->measure.result != MeasureResult::kMeasured) {
      MeasureFromSource(work->source.get(), &work->measure);
    }
  }
  work->source.reset();  // closes the file
}

EncodeOutcome StreamToPartial(IOggStreamEncoder* encoder, CFileReader* source, int32_t ratio,
                              const CString& ogg_path, platform::Durability durability,
                              IWaveDataObserver* observer, const Buffers& buffers,
                              std::string* partial, bool* observed) {
  partial->clear();
  if (observed != nullptr) *observed = false;
  CSequence seen;
  CStreamedEncoding encoding(encoder, source, observer, &seen);
  EncodeOutcome outcome = encoding.Begin(ratio, ogg_path, buffers);
  if (outcome.result == Result::kEncoded) outcome = encoding.FeedRest();
  if (outcome.result == Result::kEncoded) outcome = encoding.End(durability, partial);
  if (observed != nullptr) *observed = outcome.result == Result::kEncoded && seen.IsComplete();
  return outcome;
}

void MeasureFromSource(CFileReader* source, MeasureWork* measure) {
  if (source == nullptr) {
    measure->result = MeasureResult::kReadFailed;
    return;
  }
  measure->result =
      MeasureWaveData(*source, measure->wave, measure->silence_dbfs, &measure->measurement);
}

float QualityOf(int32_t ratio) { return static_cast<float>(ratio) * 0.01f; }

EncodeOutcome LoadSource(CFileReader* source, CMemory* image) {
  if (source == nullptr) return Outcome(Result::kFailed);
  switch (source->ReadWhole(image)) {
    case CFileReader::WholeResult::kRead:
      return Outcome(Result::kEncoded);
    case CFileReader::WholeResult::kEmpty:
      return Outcome(Result::kFailed);
    case CFileReader::WholeResult::kTooLarge:
      return Outcome(Result::kSourceTooLarge);
    case CFileReader::WholeResult::kNoMemory:
      return Outcome(Result::kNoMemoryForSource, static_cast<int32_t>(source->GetSize()));
    case CFileReader::WholeResult::kFailed:
      break;
  }
  return Outcome(Result::kLoadFailed);
}

bool CResultBuffer::Alloc(int32_t size) {
  refused_ = 0;
  if (TryAlloc(size)) return true;
  if (size > 0) refused_ = size;
  return false;
}

EncodeOutcome EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                              const CString& ogg_path, std::string* partial,
                              platform::Durability durability) {
  partial->clear();
  CResultBuffer output;
  const EncodeOutcome encoded = EncodeToMemory(encoder, image, ratio, &output);
  if (encoded.result != Result::kEncoded) return encoded;
  return WritePartial(output.GetData(), static_cast<uint32_t>(output.GetSize()), ogg_path, partial,
                      durability);
}

EncodeOutcome EncodeToMemory(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                             CResultBuffer* output) {
  if (encoder == nullptr || image.GetSize() <= 0) return Outcome(Result::kFailed);
  if (!encoder->Encode(image.GetData(), image.GetSize(), QualityOf(ratio), output)) {
    if (output->refused() > 0) return Outcome(Result::kNoMemoryForResult, output->refused());
    return Outcome(Result::kFailed);
  }
  return Outcome(Result::kEncoded);
}

EncodeOutcome WritePartial(const void* data, uint32_t size, const CString& ogg_path,
                           std::string* partial, platform::Durability durability) {
  partial->clear();
  platform::ReplaceResult written =
      platform::WriteReplacement(ogg_path.GetText(), data, size, partial, durability);
  // Complete, the file takes SOURCE_DATE_EPOCH's time when that is set and
  // earlier, before the link reads its time or it is put in place.
  if (written == platform::ReplaceResult::kReplaced &&
      !platform::ClampPathWriteTime(partial->c_str())) {
    platform::AbandonReplacement(*partial);
    written = platform::ReplaceResult::kWriteFailed;
  }
  if (written != platform::ReplaceResult::kReplaced) {
    partial->clear();
    EncodeOutcome outcome = Outcome(
        written == platform::ReplaceResult::kWriteFailed ? Result::kWriteFailed : Result::kFailed);
    outcome.path_length = platform::LastFailureLength(ogg_path.GetText());
    return outcome;
  }
  return Outcome(Result::kEncoded);
}

}  // namespace encode_step
