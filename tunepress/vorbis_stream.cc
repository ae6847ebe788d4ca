#include "tunepress/vorbis_stream.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "tunepress/sample_feed.h"

namespace tunepress {
namespace {

bool AppendPage(const ogg_page& page, OutputBuffer* out) {
  return out->Append(page.header, static_cast<size_t>(page.header_len)) &&
         out->Append(page.body, static_cast<size_t>(page.body_len));
}

// The libvorbis and libogg state of one encoding, released in the order
// stream, block, analysis, comment, info.
class VorbisSession {
 public:
  VorbisSession() { vorbis_info_init(&info_); }
  ~VorbisSession() {
    if (started_) {
      ogg_stream_clear(&stream_);
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
      vorbis_comment_clear(&comment_);
    }
    vorbis_info_clear(&info_);
  }
  VorbisSession(const VorbisSession&) = delete;
  VorbisSession& operator=(const VorbisSession&) = delete;

  bool Start(const WaveImage& wave, float quality, int serial) {
    if (vorbis_encode_init_vbr(&info_, static_cast<long>(wave.channels),
                               static_cast<long>(wave.sample_rate), quality) != 0) {
      return false;
    }
    // No comments of our own: the library writes its vendor string.
    vorbis_comment_init(&comment_);
    vorbis_analysis_init(&dsp_, &info_);
    vorbis_block_init(&dsp_, &block_);
    started_ = true;
    // Fails only when memory runs out; the stream is then cleared and empty.
    return ogg_stream_init(&stream_, serial) == 0;
  }

  bool WriteHeaders(OutputBuffer* out) {
    ogg_packet identification;
    ogg_packet comment;
    ogg_packet codebooks;
    if (vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comment, &codebooks) != 0) {
      return false;
    }
    ogg_stream_packetin(&stream_, &identification);
    ogg_stream_packetin(&stream_, &comment);
    ogg_stream_packetin(&stream_, &codebooks);
    // Flushing here puts the audio on pages of its own.
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) {
      if (!AppendPage(page, out)) return false;
    }
    return true;
  }

  // Feeds every block and writes pages until the end-of-stream page.
  bool WriteAudio(const WaveImage& wave, OutputBuffer* out) {
    SampleFeed feed(wave);
    bool end_of_stream = false;
    bool ended_input = false;
    while (!end_of_stream) {
      if (ended_input) return false;  // libvorbis never closed the stream
      const unsigned char* block = nullptr;
      uint32_t frames = feed.NextBlock(&block);
      if (frames == 0) {
        vorbis_analysis_wrote(&dsp_, 0);
        ended_input = true;
      } else {
        float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(kBlockFrames));
        if (buffer == nullptr) return false;
        feed.Convert(block, frames, buffer);
        vorbis_analysis_wrote(&dsp_, static_cast<int>(frames));
      }
      if (!DrainBlocks(out, &end_of_stream)) return false;
    }
    return true;
  }

 private:
  bool DrainBlocks(OutputBuffer* out, bool* end_of_stream) {
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
      vorbis_analysis(&block_, nullptr);
      vorbis_bitrate_addblock(&block_);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
        ogg_stream_packetin(&stream_, &packet);
        ogg_page page;
        while (!*end_of_stream && ogg_stream_pageout(&stream_, &page) != 0) {
          if (!AppendPage(page, out)) return false;
          if (ogg_page_eos(&page)) *end_of_stream = true;
        }
      }
    }
    return true;
  }

  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  ogg_stream_state stream_;
  bool started_ = false;
};

}  // namespace

bool EncodeVorbisStream(const WaveImage& wave, float quality, int serial, OutputBuffer* out) {
  VorbisSession session;
  return session.Start(wave, quality, serial) && session.WriteHeaders(out) &&
         session.WriteAudio(wave, out);
}

}  // namespace tunepress
