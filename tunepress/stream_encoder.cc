#include "tunepress/stream_encoder.h"

#include "tunepress/serial_number.h"
#include "tunepress/wave_image.h"

namespace tunepress {

int32_t CVorbisStreamEncoder::AddRef() { return ++references_; }

int32_t CVorbisStreamEncoder::Release() {
  const int32_t left = --references_;
  if (left > 0) return left;
  delete this;
  return 0;
}

bool CVorbisStreamEncoder::Begin(IWaveBytes* header, uint32_t file_size, float quality,
                                 IOggSink* sink, uint32_t* data_offset, uint32_t* data_size) {
  encoding_ = false;
  stream_.Abandon();
  sink_ = nullptr;
  // The arguments are refused as Encode refuses them: a quality that is not
  // a number too. A file over 2 GiB is no image Encode could be given.
  if (header == nullptr || file_size == 0 || file_size > 0x7FFFFFFFu ||
      !(quality >= 0.0f && quality <= 1.0f) || sink == nullptr || data_offset == nullptr ||
      data_size == nullptr) {
    return false;
  }
  WaveHeader wave;
  if (!ReadWaveHeader(*header, file_size, &wave)) return false;
  sink_ = sink;
  if (!stream_.Start(wave, quality, StreamSerialNow(), this)) {
    sink_ = nullptr;
    return false;
  }
  encoding_ = true;
  data_left_ = wave.data_size;
  *data_offset = wave.data_offset;
  *data_size = wave.data_size;
  return true;
}

bool CVorbisStreamEncoder::Write(const unsigned char* data, uint32_t size) {
  if (!encoding_) return false;
  if (size > data_left_ || (size > 0 && data == nullptr) || !stream_.Write(data, size)) {
    encoding_ = false;
    stream_.Abandon();
    sink_ = nullptr;
    return false;
  }
  data_left_ -= size;
  return true;
}

bool CVorbisStreamEncoder::Finish() {
  const bool complete = encoding_ && data_left_ == 0;
  encoding_ = false;
  // An incomplete encoding is dropped, nothing more written; the stream's
  // state goes either way.
  const bool finished = complete && stream_.Finish();
  stream_.Abandon();
  sink_ = nullptr;
  return finished;
}

bool CVorbisStreamEncoder::Put(const unsigned char* bytes, size_t length) {
  if (sink_ == nullptr || length > 0xFFFFFFFFu) return false;
  return length == 0 || sink_->Write(bytes, static_cast<uint32_t>(length));
}

}  // namespace tunepress
