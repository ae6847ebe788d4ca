#pragma once

#include "base/cstring.h"

// Where an "ogg" row's encoded files go and what they are called: the
// rule the run writes by and the inspector reads by.

// The folder inside a row's source folder that holds its Ogg files and
// their timetable.
inline constexpr char kOggFolderName[] = "ogg";

// Where the Ogg files of a row with `source_folder` (ending in its
// separator, or empty for the current folder) go: its "ogg\" folder.
CString OggFolderOf(const CString& source_folder);
// The WAV name with its last three bytes replaced by "ogg" (x.wav ->
// x.ogg); false for a name too short to have them.
bool OggNameOf(const CString& wav_name, CString* ogg_name);
