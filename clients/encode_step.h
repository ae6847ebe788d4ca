#pragma once

#include <cstdint>
#include <string>

#include "base/cstring.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "clients/encode_work.h"
#include "ogg_encoder_interface.h"

// What an encoding thread does to one WAV file, step by step: read the
// source whole, measure it when asked (--audio), take its Ogg stream from
// the encode cache or encode it, write the stream as the replacement of the
// Ogg file; or, for a file that is only measured, measure it from the file.
//
// Any thread. Every step touches nothing but its arguments (and the encode
// cache, which keeps its own lock), shows nothing and tells what it met in
// its EncodeOutcome, for the program's thread to show
// (EncodeOutcome::DescribeFailure). An encoder object takes one call at a
// time. The encoding pool (clients/encoding_pool.cc) alone drives these
// steps; a further step on a file goes here, called from EncodeFile.
namespace encode_step {

// The whole walk of `work` with `encoder`: with its cache, the replacement
// from a valid entry, or encoded (and queued to be stored); without one,
// loaded and encoded. Sets work->outcome, work->partial and
// work->from_cache, and closes work->source. When work->measure.wanted,
// the file is measured once: from the image that is encoded, or from the
// file in blocks when no image is read (a cache hit, a work that does not
// encode, which needs no encoder).
void EncodeFile(IOggEncoder* encoder, EncodeWork* work);

// Measures the WAV file's whole `image` into *measure, fed to the meter
// block by block as a reader of the file would feed it.
void MeasureImage(const CMemory& image, MeasureWork* measure);
// Measures the WAV file open in `source` into *measure, read in blocks.
void MeasureFromSource(CFileReader* source, MeasureWork* measure);

// Reads the whole WAV file from `source` (open) into `image`.
EncodeOutcome LoadSource(CFileReader* source, CMemory* image);
// Encodes the WAV `image` with `encoder` at the quality of `ratio` and
// writes the result as the replacement of the Ogg file `ogg_path`
// (platform::WriteReplacement), named in *partial. Unless kEncoded, no
// file is left behind.
EncodeOutcome EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                              const CString& ogg_path, std::string* partial);

// Tunepress's result buffer: an Alloc that fails shows nothing and keeps
// the size it was asked for, for the program's thread to tell.
class CResultBuffer final : public CMemory {
 public:
  bool Alloc(int32_t size) override;
  int32_t refused() const { return refused_; }

 private:
  int32_t refused_ = 0;
};
// The two halves of EncodeToPartial, for a caller that keeps the encoded
// bytes (the encode cache) or has them from elsewhere: EncodeToMemory
// answers kEncoded with the Ogg stream in *output; WritePartial writes
// `size` bytes at `data` as the replacement of `ogg_path`, exactly as
// EncodeToPartial writes an encoded stream.
EncodeOutcome EncodeToMemory(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                             CResultBuffer* output);
EncodeOutcome WritePartial(const void* data, uint32_t size, const CString& ogg_path,
                           std::string* partial);

// Tunepress's quality for `ratio`. Both factors are 32-bit floats: 100
// gives exactly 1.0, 101 more.
float QualityOf(int32_t ratio);

}  // namespace encode_step
