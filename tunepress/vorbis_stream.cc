/*
 * Encodes PCM sample bytes as an Ogg Vorbis stream and hands the finished pages to a sink. Start
 * builds a Session and writes the headers; Write cuts the data into blocks, each of which is
 * converted to floats, analysed into packets by libvorbis and gathered into pages by libogg. The
 * Session is held only from a successful Start until Finish, Abandon or the next Start, and Write
 * and Finish return false outside that span. A failed block is remembered in the Session, so later
 * calls fail too. EncodeVorbisStream takes the same path for an image already in memory.
 */
#include "tunepress/vorbis_stream.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "tunepress/sample_feed.h"

namespace tunepress {

// The libvorbis and libogg state of one encoding, released in the order
// stream, block, analysis, comment, info.
struct CVorbisStream::Session {
  Session() { vorbis_info_init(&info); }
  ~Session() {
    // Until Start has got past the encoder setup, these four structures are uninitialized and must
    // not be cleared; only `info` is set up by the constructor.
    if (started) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
      vorbis_comment_clear(&comment);
    }
    vorbis_info_clear(&info);
    std::free(pending);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Start(const WaveHeader& format, float quality, int serial) {
    if (vorbis_encode_init_vbr(&info, static_cast<long>(format.channels),
                               static_cast<long>(format.sample_rate), quality) != 0) {
      return false;
    }
    // No comments of our own: the library writes its vendor string.
    vorbis_comment_init(&comment);
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    started = true;
    // Fails only when memory runs out; the stream is then cleared and empty.
    return ogg_stream_init(&stream, serial) == 0;
  }

  bool AppendPage(const ogg_page& page) {
    return out->Put(page.header, static_cast<size_t>(page.header_len)) &&
           out->Put(page.body, static_cast<size_t>(page.body_len));
  }

  bool WriteHeaders() {
    ogg_packet identification;
    ogg_packet comment_packet;
    ogg_packet codebooks;
    if (vorbis_analysis_headerout(&dsp, &comment, &identification, &comment_packet, &codebooks) !=
        0) {
      return false;
    }
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comment_packet);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing here puts the audio on pages of its own.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
      if (!AppendPage(page)) return false;
    }
    return true;
  }

  // Analyses `frames` frames (1 to kBlockFrames) converted from `data`, or
  // ends the input for 0, and writes the pages that are complete.
  bool WriteBlock(const unsigned char* data, uint32_t frames) {
    if (ended_input) return false;  // libvorbis never closed the stream
    if (frames == 0) {
      vorbis_analysis_wrote(&dsp, 0);
      ended_input = true;
    } else {
      // Room for a full block is requested even for a shorter last one; the count given to
      // vorbis_analysis_wrote says how many frames are valid.
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(kBlockFrames));
      if (buffer == nullptr) return false;
      converter->Convert(data, frames, buffer);
      vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
    }
    return DrainBlocks();
  }

  bool DrainBlocks() {
    // One block written may yield no packet or several, so each stage is drained before the next
    // input. A page points into memory owned by `stream`, so it goes to the sink before libogg is
    // called again.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        while (!end_of_stream && ogg_stream_pageout(&stream, &page) != 0) {
          if (!AppendPage(page)) return false;
          if (ogg_page_eos(&page)) end_of_stream = true;
        }
      }
    }
    return true;
  }

  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool started = false;
  bool ended_input = false;
  bool end_of_stream = false;
  bool failed = false;
  IPageSink* out = nullptr;
  std::unique_ptr<CSampleFeed> converter;  // converts blocks; its own data is unused
  uint32_t frame_bytes = 0;
  // The bytes of the block being gathered (block_bytes at most).
  unsigned char* pending = nullptr;
  // Below block_bytes whenever Write returns, because a block that fills up is encoded at once.
  size_t pending_size = 0;
  size_t block_bytes = 0;
};

// Defined here because the unique_ptr can destroy a Session only where its type is complete.
CVorbisStream::CVorbisStream() = default;
CVorbisStream::~CVorbisStream() = default;

bool CVorbisStream::Start(const WaveHeader& format, float quality, int serial, IPageSink* out) {
  session_.reset();
  // The Vorbis identification header stores the channel count in one byte, hence the limit of 255.
  if (out == nullptr || format.channels == 0 || format.channels > 255 ||
      (format.bits_per_sample != 8 && format.bits_per_sample != 16)) {
    return false;
  }
  std::unique_ptr<Session> session(new (std::nothrow) Session);
  if (!session) return false;
  session->out = out;
  // Carries the format only; its data stays null, since the converter is given its bytes with each
  // call.
  WaveImage as_image;
  as_image.channels = format.channels;
  as_image.sample_rate = format.sample_rate;
  as_image.bits_per_sample = format.bits_per_sample;
  session->converter.reset(new (std::nothrow) CSampleFeed(as_image));
  session->frame_bytes = format.channels * (format.bits_per_sample / 8);
  session->block_bytes = static_cast<size_t>(session->frame_bytes) * kBlockFrames;
  session->pending = static_cast<unsigned char*>(std::malloc(session->block_bytes));
  if (!session->converter || session->pending == nullptr) return false;
  if (!session->Start(format, quality, serial) || !session->WriteHeaders()) return false;
  // Stored only now, so that a Start that fails at any step frees its Session and leaves none
  // behind.
  session_ = std::move(session);
  return true;
}

bool CVorbisStream::Write(const unsigned char* data, size_t size) {
  Session* s = session_.get();
  if (s == nullptr || s->failed) return false;
  while (size > 0 && !s->failed) {
    // The direct path needs an empty `pending`, or these bytes would overtake earlier ones. With
    // 100 bytes pending and block_bytes arriving, block_bytes - 100 complete the block and the
    // last 100 become pending.
    if (s->pending_size == 0 && size >= s->block_bytes) {
      // Whole blocks are converted where they lie.
      s->failed = !s->WriteBlock(data, kBlockFrames);
      data += s->block_bytes;
      size -= s->block_bytes;
      continue;
    }
    size_t take = s->block_bytes - s->pending_size;
    if (take > size) take = size;
    std::memcpy(s->pending + s->pending_size, data, take);
    s->pending_size += take;
    data += take;
    size -= take;
    if (s->pending_size == s->block_bytes) {
      s->pending_size = 0;
      s->failed = !s->WriteBlock(s->pending, kBlockFrames);
    }
  }
  // Once a block has failed, nothing more is taken.
  return !s->failed;
}

bool CVorbisStream::Finish() {
  // Taking the Session out releases it on every return, so an encoding can be finished only once.
  std::unique_ptr<Session> session = std::move(session_);
  Session* s = session.get();
  if (s == nullptr || s->failed) return false;
  // Rounds down: in 16-bit stereo a frame is 4 bytes, so 10 pending bytes give 2 frames and the
  // last 2 bytes are dropped.
  const uint32_t frames = static_cast<uint32_t>(s->pending_size / s->frame_bytes);
  // Skipped for 0 frames, which WriteBlock would take as the end of the input.
  if (frames > 0 && !s->WriteBlock(s->pending, frames)) return false;
  // A block of 0 frames ends the stream.
  return s->WriteBlock(nullptr, 0) && s->end_of_stream;
}

void CVorbisStream::Abandon() { session_.reset(); }

namespace {

class BufferSink final : public IPageSink {
 public:
  explicit BufferSink(COutputBuffer* out) : out_(out) {}
  bool Put(const unsigned char* bytes, size_t length) override {
    return out_->Append(bytes, length);
  }

 private:
  COutputBuffer* out_;
};

}  // namespace

// Start uses only the three format fields, so data_offset can stay 0. Pages appended before a
// failure remain in `out`.
bool EncodeVorbisStream(const WaveImage& wave, float quality, int serial, COutputBuffer* out) {
  WaveHeader format;
  format.channels = wave.channels;
  format.sample_rate = wave.sample_rate;
  format.bits_per_sample = wave.bits_per_sample;
  format.data_size = wave.data_size;
  BufferSink sink(out);
  CVorbisStream stream;
  return stream.Start(format, quality, serial, &sink) && stream.Write(wave.data, wave.data_size) &&
         stream.Finish();
}

}  // namespace tunepress
