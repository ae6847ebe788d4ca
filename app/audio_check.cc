/*
 * Gets the limits of the audio checks and turns measurements into problems. A row's job passes
 * each measured file through TakeMeasurement as it finishes, and calls AddLoudnessSpread only once
 * the whole row is done, since the median needs every file's loudness. That order matters:
 * TakeMeasurement assigns the problem list, so running it later would wipe an appended spread
 * problem.
 */
#include "app/audio_check.h"

#include <memory>
#include <string>

#include "audio/loudness_meter.h"
#include "base/error_report.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

bool LoadAudioSettings(const CLinkScript& script, int rows, AudioSettings* settings) {
  *settings = AudioSettings();
  // The meter's library is loaded here, before anything is measured, so
  // that a missing one is told once and at once.
  std::string failure;
  if (!LoudnessMeterReady(&failure)) {
    return ErrorBox("音量を測るライブラリが読み込めません: %s",
                    platform::EscapeNonAscii(failure).c_str());
  }
  std::string text;
  CFileReader reader;
  if (reader.Open(kAudioSettingsFileName)) {
    CMemory image;
    const CFileReader::WholeResult read = reader.ReadWhole(&image);
    if (read == CFileReader::WholeResult::kRead) {
      text.assign(reinterpret_cast<const char*>(image.GetData()),
                  static_cast<size_t>(image.GetSize()));
    } else if (read != CFileReader::WholeResult::kEmpty) {
      return ErrorBox("[%s]ファイルが読めません", kAudioSettingsFileName);
    }
  } else if (platform::IsFolder(kAudioSettingsFileName)) {
    // A folder of this name fails to open too; without this test it would pass for a missing file.
    return ErrorBox("[%s]ファイルが開けません", kAudioSettingsFileName);
  }
  std::vector<std::string> folders;
  // The entry is dereferenced unchecked, so `rows` must not exceed the entries the script holds.
  for (int i = 0; i < rows; ++i) folders.push_back(script.GetEntry(i)->source_folder.GetText());
  int line = 0;
  std::string error;
  if (!ParseAudioSettings(text, folders, settings, &line, &error)) {
    return ErrorBox("[%s]の%d行目: %s", kAudioSettingsFileName, line, error.c_str());
  }
  return true;
}

void TakeMeasurement(const AudioMeasurement& measurement, const AudioLimits& limits,
                     ReportFile* file) {
  file->measured = true;
  file->audio = measurement;
  file->problems = FindAudioProblems(file->audio, limits);
}

std::vector<size_t> AddLoudnessSpread(const AudioLimits& limits, ReportRow* row) {
  std::vector<size_t> got;
  std::vector<double> values;
  for (const ReportFile& file : row->files) {
    if (file.measured) values.push_back(file.audio.lufs);
  }
  double median = 0;
  if (!MedianLoudness(values, &median)) return got;
  // Walks all files, not `values`, so the answered indexes fit row->files: with files 0 and 2
  // measured, `values` has two entries but 2 can be answered.
  for (size_t i = 0; i < row->files.size(); ++i) {
    ReportFile& file = row->files[i];
    AudioProblem problem{AudioProblemKind::kLoudnessSpread, ""};
    if (file.measured && FindLoudnessSpread(file.audio.lufs, median, limits, &problem)) {
      // Appended last because the row's job prints problems.back() for each answered index.
      file.problems.push_back(problem);
      got.push_back(i);
    }
  }
  return got;
}

CString AudioProblemLine(const CString& path, const AudioProblem& problem) {
  CString line;
  line.Format("[%s] %s", path.GetText(), problem.text.c_str());
  return line;
}
