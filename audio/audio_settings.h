#pragma once

#include <string>
#include <vector>

#include "audio/audio_limits.h"

// The project's audio limits, from "sonbinder.ini" in the script's folder
// (CP932 like the script; LF or CR LF line ends; a line whose first
// non-blank byte is ';' or '#' is a comment, and so is the rest of a key
// line from one of them). Sections:
//   [audio]         limits for every row
//   [row FOLDER]    limits for the row whose source folder is FOLDER, byte
//                   for byte as the script writes it ("[row voice\]")
// Keys (numbers are decimal, with an optional sign and fraction):
//   true_peak_max_dbtp, dc_offset_max_dbfs, silence_dbfs (below 0),
//   head_silence_max_ms, tail_silence_max_ms (0 or more), clip_run (a
//   whole number, 1 or more), loudness_min_lufs, loudness_max_lufs,
//   loudness_spread_lu (above 0), off = KIND, KIND (kinds switched off;
//   empty: none).
// A row's limit wins over [audio]'s, which wins over the defaults; a row's
// "off" replaces [audio]'s list. A section or a key given twice, an unknown
// one, a bad value, a minimum above the maximum or a row the script does
// not have is refused.
struct AudioSettings {
  AudioLimits every_row;  // the defaults with [audio] applied
  struct Row {
    std::string folder;  // CP932, as the script writes it
    AudioLimits limits;  // every_row with the row's section applied
  };
  std::vector<Row> rows;  // the rows that have a section, in file order

  // The limits of the row at `folder`.
  const AudioLimits& LimitsOf(const std::string& folder) const;
};

// The settings file's name in the script's folder.
extern const char kAudioSettingsFileName[];

// Parses the file's `text` against the script's row folders. On failure
// answers false with *line (1-based) and *error (CP932: what is wrong) set.
bool ParseAudioSettings(const std::string& text, const std::vector<std::string>& row_folders,
                        AudioSettings* settings, int* line, std::string* error);
