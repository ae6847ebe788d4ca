#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_limits.h"
#include "audio/audio_measurement.h"
#include "audio/wave_file.h"
#include "base/cstring.h"

// What a run or a check found, file by file: the model that the report
// writers (report_json.h, report_html.h) turn into a file. Texts are CP932 as the program
// holds them; the writers convert.
struct ReportFile {
  CString name;      // the WAV file's name, as on disk
  int32_t link = 0;  // its link number; 0 when it has none
  uint64_t wav_bytes = 0;
  // The WAV header's format and the length of its sample data, whether or
  // not the file was measured.
  bool has_format = false;
  int32_t channels = 0;
  int32_t sample_rate = 0;
  int32_t bits_per_sample = 0;
  double seconds = 0;
  bool has_ogg = false;  // an "ogg" row's file whose Ogg file stands
  uint64_t ogg_bytes = 0;
  const char* action = nullptr;  // "encoded", "from cache", "current", "stored"; null in a check
  bool measured = false;         // `audio` holds the file's measurement
  AudioMeasurement audio;
  std::vector<AudioProblem> problems;
};

// Sets `file`'s format and length from the WAV header's facts: the length
// is the sample data's whole frames at the sample rate.
inline void SetReportFormat(const CWaveFile& wave, ReportFile* file) {
  file->has_format = true;
  file->channels = wave.channels;
  file->sample_rate = wave.sample_rate;
  file->bits_per_sample = wave.bits_per_sample;
  const int64_t frame_bytes =
      static_cast<int64_t>(wave.channels) * ((wave.bits_per_sample + 7) / 8);
  file->seconds = frame_bytes > 0 && wave.sample_rate > 0
                      ? static_cast<double>(wave.data_size / frame_bytes) / wave.sample_rate
                      : 0;
}

// What a run's job counted of its row (RowTally): the files read and
// within the rules, encoded, written from the encode cache, found current,
// registered for the archive.
struct ReportCounts {
  int checked = 0;
  int encoded = 0;
  int fetched = 0;
  int current = 0;
  int stored = 0;
};

struct ReportRow {
  CString folder;  // as the script writes it
  bool ogg = false;
  std::vector<ReportFile> files;
  bool has_counts = false;  // a run's row (a check counts nothing)
  ReportCounts counts;
  bool has_limits = false;  // with --audio: the limits the files were held against
  AudioLimits limits;
};

struct ReportVolume {
  CString name;
  uint64_t bytes = 0;
  bool written = false;  // false: it stood current and was left untouched
};

struct RunReport {
  CString script;  // the script's file name
  std::vector<ReportRow> rows;
  std::vector<ReportVolume> volumes;
  bool has_table = false;
  CString table_name;
  bool table_written = false;

  // The run itself, for the page (report_html.h): what ran, when and how
  // it ended. Filled as the report is written.
  bool check = false;            // a --check, not a run
  bool audio = false;            // --audio measured the files
  CString script_path;           // absolute, CP932
  CString link_name;             // empty when the script was not read
  std::string started;           // UTC, "2026-01-02 03:04:05 UTC"
  const char* outcome = "done";  // "done", "failed", "interrupted"
  int exit_code = 0;
  double seconds = 0;  // time taken
  // The messages the run or check showed (ErrorBox, its detail lines, the
  // listed problems and the red lines of a broken rule), CP932, in order;
  // the audio problems are the files' own.
  std::vector<CString> errors;
};
