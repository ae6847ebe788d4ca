#pragma once

#include "audio/wave_file.h"

// The rules a source must meet for its link kind, tested in a fixed order.
// Kind W: 8 or 16 bits, 22050 or 44100 Hz, any channels, no loop. Kind B:
// 16 bits, 2 channels, 44100 Hz, one loop.
// Answers the message of the first rule `wave` breaks (CP932), or null when
// it meets them all.
const char* BrokenSourceRule(const CWaveFile& wave, bool kind_b);
