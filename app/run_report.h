#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_limits.h"
#include "audio/audio_measurement.h"
#include "base/cstring.h"

// What a run or a check found, file by file: the model that the report
// writers (report_json.h) turn into a file. Texts are CP932 as the program
// holds them; the writers convert.
struct ReportFile {
  CString name;      // the WAV file's name, as on disk
  int32_t link = 0;  // its link number; 0 when it has none
  uint64_t wav_bytes = 0;
  bool has_ogg = false;  // an "ogg" row's file whose Ogg file stands
  uint64_t ogg_bytes = 0;
  const char* action = nullptr;  // "encoded", "from cache", "current", "stored"; null in a check
  bool measured = false;         // `audio` holds the file's measurement
  AudioMeasurement audio;
  std::vector<AudioProblem> problems;
};

struct ReportRow {
  CString folder;  // as the script writes it
  bool ogg = false;
  std::vector<ReportFile> files;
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
};
