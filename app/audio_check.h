#pragma once

#include <vector>

#include "app/run_report.h"
#include "audio/audio_settings.h"
#include "base/cstring.h"
#include "script/link_script.h"

// The audio checks of --audio, shared by the run and the check: the
// project's limits, and the problems of a measured source. On the
// program's thread.

// Reads "sonbinder.ini" from the current folder (the script's) against the
// first `rows` rows of `script`; none there is the defaults. A file that
// cannot be read or parsed is shown with ErrorBox ("[sonbinder.ini]の3行目:
// what is wrong"); false then. First loads the loudness meter's library
// (audio/loudness_meter.h): one that cannot be loaded is shown the same way.
bool LoadAudioSettings(const CLinkScript& script, int rows, AudioSettings* settings);

// Takes a source's measurement (made on an encoding thread, or remembered)
// into *file and finds its problems under `limits`: fills file->measured,
// ->audio, ->problems.
void TakeMeasurement(const AudioMeasurement& measurement, const AudioLimits& limits,
                     ReportFile* file);

// The loudness_spread problems of the row's measured files against the
// median of their loudness, appended to each file's problems; answers the
// files that got one, in listing order.
std::vector<size_t> AddLoudnessSpread(const AudioLimits& limits, ReportRow* row);

// The line that tells a problem: "[se\a.wav] clipping: ...".
CString AudioProblemLine(const CString& path, const AudioProblem& problem);
