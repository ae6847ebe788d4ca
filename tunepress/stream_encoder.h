#pragma once

#include <atomic>
#include <cstdint>

#include "ogg_encoder_interface.h"
#include "tunepress/vorbis_stream.h"

namespace tunepress {

// Tunepress's IOggStreamEncoder: a reference count and the one encoding in
// progress. The header is read by the rules of CVorbisEncoder::Encode
// (ReadWaveHeader); the samples are converted and analysed block by block
// as they come (CVorbisStream), the pages handed to the caller's sink as they
// are complete. Several objects may encode on several threads at once; one
// object takes one call at a time.
class CVorbisStreamEncoder final : public IOggStreamEncoder, private IPageSink {
 public:
  CVorbisStreamEncoder() = default;
  CVorbisStreamEncoder(const CVorbisStreamEncoder&) = delete;
  CVorbisStreamEncoder& operator=(const CVorbisStreamEncoder&) = delete;

  int32_t AddRef() override;
  int32_t Release() override;
  bool Begin(IWaveBytes* header, uint32_t file_size, float quality, IOggSink* sink,
             uint32_t* data_offset, uint32_t* data_size) override;
  bool Write(const unsigned char* data, uint32_t size) override;
  bool Finish() override;

 private:
  ~CVorbisStreamEncoder() = default;
  bool Put(const unsigned char* bytes, size_t length) override;

  std::atomic<int32_t> references_{1};
  CVorbisStream stream_;
  IOggSink* sink_ = nullptr;  // set from Begin to the end of the encoding
  bool encoding_ = false;
  uint32_t data_left_ = 0;  // sample bytes still to come
};

}  // namespace tunepress
