#pragma once

#include <cstdint>
#include <string>

#include "base/cstring.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "clients/encode_work.h"
#include "ogg_encoder_interface.h"
#include "platform/file_system.h"

// What an encoding thread does to one WAV file, step by step: take its Ogg
// stream from the encode cache, or encode it, and write the stream as the
// replacement of the Ogg file; measure it when asked (--audio), from the
// sample data as it streams; or, for a file that is only measured, measure
// it from the file. With Tunepress's streaming encoder the source is read
// in blocks as it is encoded and the stream written as it is made, so that
// a thread's memory does not grow with the file.
//
// Any thread. Every step touches nothing but its arguments (and the encode
// cache, which keeps its own lock), shows nothing and tells what it met in
// its EncodeOutcome, for the program's thread to show
// (EncodeOutcome::DescribeFailure). An encoder object takes one call at a
// time. The encoding pool (clients/encoding_pool.cc) alone drives these
// steps; a further step that looks at the samples takes them as they stream
// (EncodeWork::data_observer).
namespace encode_step {

// An encoding thread's own buffers: the source is read in pieces of
// `read_bytes` and the stream written to the disk in pieces of
// `write_bytes`. With the streaming encoder these (and the encoder's own
// state) are all a thread holds, whatever the file's length.
struct Buffers {
  uint32_t read_bytes = 256 * 1024;
  uint32_t write_bytes = 64 * 1024;
};

// The whole walk of `work`: with its cache, the replacement from a valid
// entry, or encoded (and queued to be stored); without one, encoded. With
// `stream_encoder` the source streams through it; without one (a Tunepress
// that predates it) the source is loaded whole for `encoder`. Sets
// work->outcome, work->partial, work->from_cache and work->data_observed,
// and closes work->source. When work->measure.wanted, the file is measured
// once: from the sample data as it streams, or from the file in blocks
// when the stream did not show all of it (an encoder of whole images), or
// when the work does not encode (which needs no encoder).
void EncodeFile(IOggEncoder* encoder, IOggStreamEncoder* stream_encoder, EncodeWork* work,
                const Buffers& buffers = Buffers());

// Encodes the WAV file `source` (open) with `encoder` at the quality of
// `ratio`, read in blocks of buffers.read_bytes (each shown to `observer`,
// when given, before it is encoded), into the replacement of the Ogg file
// `ogg_path` (platform::BeginReplacement), named in *partial, synced as
// `durability` says. Unless kEncoded, no file is left behind. *observed
// (when given) tells whether `observer` saw the whole data chunk.
EncodeOutcome StreamToPartial(IOggStreamEncoder* encoder, CFileReader* source, int32_t ratio,
                              const CString& ogg_path, platform::Durability durability,
                              IWaveDataObserver* observer, const Buffers& buffers,
                              std::string* partial, bool* observed = nullptr);

// Measures the WAV file open in `source` into *measure, read in blocks.
void MeasureFromSource(CFileReader* source, MeasureWork* measure);

// Reads the whole WAV file from `source` (open) into `image`.
EncodeOutcome LoadSource(CFileReader* source, CMemory* image);
// Encodes the WAV `image` with `encoder` at the quality of `ratio` and
// writes the result as the replacement of the Ogg file `ogg_path`
// (platform::WriteReplacement), named in *partial. Unless kEncoded, no
// file is left behind.
EncodeOutcome EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                              const CString& ogg_path, std::string* partial,
                              platform::Durability durability = platform::Durability::kSynced);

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
// bytes or has them from elsewhere (the encode cache): EncodeToMemory
// answers kEncoded with the Ogg stream in *output; WritePartial writes
// `size` bytes at `data` as the replacement of `ogg_path`, exactly as
// EncodeToPartial writes an encoded stream.
EncodeOutcome EncodeToMemory(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                             CResultBuffer* output);
EncodeOutcome WritePartial(const void* data, uint32_t size, const CString& ogg_path,
                           std::string* partial,
                           platform::Durability durability = platform::Durability::kSynced);

// Tunepress's quality for `ratio`. Both factors are 32-bit floats: 100
// gives exactly 1.0, 101 more.
float QualityOf(int32_t ratio);

}  // namespace encode_step
