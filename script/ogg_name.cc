#include "script/ogg_name.h"

CString OggFolderOf(const CString& source_folder) { return source_folder + kOggFolderName + "\\"; }

bool OggNameOf(const CString& wav_name, CString* ogg_name) {
  int length = wav_name.GetLength();
  if (length < 3) return false;
  *ogg_name = wav_name;
  (*ogg_name)[length - 3] = 'o';
  (*ogg_name)[length - 2] = 'g';
  (*ogg_name)[length - 1] = 'g';
  return true;
}
