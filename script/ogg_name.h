#pragma once

#include <string>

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
// The Ogg file's path: `ogg_folder` followed by OggNameOf's name for
// `wav_name`, made in one allocation; the folder alone for a name too short
// to have the three bytes.
CString OggPathOf(const CString& ogg_folder, const CString& wav_name);
// Writes OggNameOf's name for the `length` bytes of `wav_name` into *out
// (its buffer kept from call to call); false for a name under three bytes.
bool OggNameInto(const char* wav_name, int length, std::string* out);
