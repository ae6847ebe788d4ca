#pragma once

#include "tunepress/output_buffer.h"
#include "tunepress/wave_image.h"

namespace tunepress {

// Encodes the samples of `wave` at `quality` (0.0 to 1.0, passed to libvorbis
// unchanged) into a complete Ogg Vorbis stream with the given serial number,
// appended to `out`: the three header packets flushed on pages of their own,
// then the audio pages up to and including the end-of-stream page. False when
// libvorbis refuses the format or the quality, or memory runs out.
bool EncodeVorbisStream(const WaveImage& wave, float quality, int serial, OutputBuffer* out);

}  // namespace tunepress
