#include "script/ogg_name.h"

CString OggFolderOf(const CString& source_folder) { return source_folder + kOggFolderName + "\\"; }

bool OggNameOf(const CString& wav_name, CString* ogg_name) {
  int length = wav_name.GetLength();
  if (length < 3) return false;
  *ogg_name = wav_name;
  char* text = ogg_name->GetBuffer();
  // Empty only when the copy found no memory (and said so).
  if (text[0] == '\0') return true;
  text[length - 3] = 'o';
  text[length - 2] = 'g';
  text[length - 1] = 'g';
  return true;
}
