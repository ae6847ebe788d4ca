#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tunepress/output_buffer.h"
#include "tunepress/wave_image.h"

namespace tunepress {

// Where an encoding's pages go, in order: each page's header bytes, then its
// body bytes.
class IPageSink {
 public:
  // False stops the encoding.
  virtual bool Put(const unsigned char* bytes, size_t length) = 0;

 protected:
  ~IPageSink() = default;
};

// One encoding with libvorbis and libogg, its samples fed in pieces: Start
// puts the three header packets on pages of their own, Write converts and
// analyses every complete block of kBlockFrames frames as the data arrives
// (a block's worth at most is kept between calls), Finish feeds what is left
// and ends the stream with its end-of-stream page. The packets and pages are
// those of encoding the whole data at once. Any thread; not shared.
class CVorbisStream {
 public:
  CVorbisStream();
  ~CVorbisStream();
  CVorbisStream(const CVorbisStream&) = delete;
  CVorbisStream& operator=(const CVorbisStream&) = delete;

  // `quality` (0.0 to 1.0) is passed to libvorbis unchanged. False when
  // libvorbis refuses the format or the quality, memory runs out or `out`
  // refuses; the stream is then of no further use. `out` must stay until
  // Finish.
  bool Start(const WaveHeader& format, float quality, int serial, IPageSink* out);
  // The next `size` bytes of the sample data.
  bool Write(const unsigned char* data, size_t size);
  // Feeds the last block (a trailing incomplete frame is dropped), ends the
  // stream and writes pages up to and including the end-of-stream page.
  bool Finish();
  // Drops the encoding in progress, if any, without writing anything more.
  void Abandon();

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// Encodes the samples of `wave` at `quality` into a complete Ogg Vorbis
// stream with the given serial number, appended to `out`, with the blocks
// taken straight from the image. False as CVorbisStream.
bool EncodeVorbisStream(const WaveImage& wave, float quality, int serial, COutputBuffer* out);

}  // namespace tunepress
