#include "clients/encode_step.h"

#include "cache/encode_cache.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"

namespace encode_step {

namespace {

EncodeOutcome Outcome(EncodeOutcome::Result result, int32_t wanted = 0) {
  EncodeOutcome outcome;
  outcome.result = result;
  outcome.wanted = wanted;
  return outcome;
}

// The replacement of the work's Ogg file of `size` bytes at `data`; none
// for a work that only fills the cache.
EncodeOutcome WriteWorkPartial(EncodeWork* work, const void* data, size_t size) {
  if (work->store_only) return Outcome(EncodeOutcome::Result::kEncoded);
  return WritePartial(data, static_cast<uint32_t>(size), work->ogg_path, &work->partial);
}

// EncodeFile with the work's cache: the replacement from a valid entry, or
// encoded (and queued to be stored). `image` holds the source's image
// while it is encoded.
EncodeOutcome EncodeThroughCache(IOggEncoder* encoder, EncodeWork* work, CMemory* image) {
  CFileReader* source = work->source.get();
  // The key is read from the file in pieces, so that a hit never holds the
  // whole WAV image.
  cache::CacheKey key;
  const bool keyed =
      source != nullptr &&
      work->cache->KeyOf(
          source->GetSize(),
          [source](uint64_t offset, void* destination, uint32_t n) {
            return n == 0 || (offset <= 0xFFFFFFFFu &&
                              source->ReadAt(static_cast<uint32_t>(offset), destination, n));
          },
          work->ratio, &key);
  if (keyed) {
    std::string ogg;
    // A hit is written exactly as the encoded bytes would be.
    if (work->cache->Lookup(work->row, key, &ogg)) {
      work->from_cache = true;
      // No image is read for a hit: the file is measured in blocks.
      if (work->measure.wanted) MeasureFromSource(source, &work->measure);
      return WriteWorkPartial(work, ogg.data(), ogg.size());
    }
  }
  EncodeOutcome outcome = LoadSource(source, image);
  if (outcome.result != EncodeOutcome::Result::kEncoded) return outcome;
  if (work->measure.wanted) MeasureImage(*image, &work->measure);
  CResultBuffer output;
  outcome = EncodeToMemory(encoder, *image, work->ratio, &output);
  if (outcome.result != EncodeOutcome::Result::kEncoded) return outcome;
  // Stored under the key of the very image encoded: a file that changed
  // since its key was read is never stored under the old one.
  cache::CacheKey image_key;
  if (keyed && work->cache->KeyOf(image->GetData(), static_cast<size_t>(image->GetSize()),
                                  work->ratio, &image_key)) {
    work->cache->QueueStore(work->row, image_key, output.GetData(),
                            static_cast<size_t>(output.GetSize()));
  }
  return WriteWorkPartial(work, output.GetData(), static_cast<size_t>(output.GetSize()));
}

}  // namespace

void EncodeFile(IOggEncoder* encoder, EncodeWork* work) {
  // Nothing here may show a message or touch a global: this runs on an
  // encoding thread.
  CMemory image;  // freed when the file is done
  if (!work->encode) {
    if (work->measure.wanted) MeasureFromSource(work->source.get(), &work->measure);
  } else if (work->cache != nullptr) {
    work->outcome = EncodeThroughCache(encoder, work, &image);
  } else {
    work->outcome = LoadSource(work->source.get(), &image);
    if (work->succeeded()) {
      if (work->measure.wanted) MeasureImage(image, &work->measure);
      work->outcome = EncodeToPartial(encoder, image, work->ratio, work->ogg_path, &work->partial);
    }
  }
  work->source.reset();  // closes the file
}

void MeasureImage(const CMemory& image, MeasureWork* measure) {
  const int32_t size = image.GetSize();
  measure->result = MeasureWaveImage(image.GetData(), size > 0 ? static_cast<size_t>(size) : 0,
                                     measure->wave, measure->silence_dbfs, &measure->measurement);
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
  using Result = EncodeOutcome::Result;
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
                              const CString& ogg_path, std::string* partial) {
  partial->clear();
  CResultBuffer output;
  const EncodeOutcome encoded = EncodeToMemory(encoder, image, ratio, &output);
  if (encoded.result != EncodeOutcome::Result::kEncoded) return encoded;
  return WritePartial(output.GetData(), static_cast<uint32_t>(output.GetSize()), ogg_path, partial);
}

EncodeOutcome EncodeToMemory(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                             CResultBuffer* output) {
  using Result = EncodeOutcome::Result;
  if (encoder == nullptr || image.GetSize() <= 0) return Outcome(Result::kFailed);
  if (!encoder->Encode(image.GetData(), image.GetSize(), QualityOf(ratio), output)) {
    if (output->refused() > 0) return Outcome(Result::kNoMemoryForResult, output->refused());
    return Outcome(Result::kFailed);
  }
  return Outcome(Result::kEncoded);
}

EncodeOutcome WritePartial(const void* data, uint32_t size, const CString& ogg_path,
                           std::string* partial) {
  using Result = EncodeOutcome::Result;
  partial->clear();
  platform::ReplaceResult written =
      platform::WriteReplacement(ogg_path.GetText(), data, size, partial);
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
