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

CString OggPathOf(const CString& ogg_folder, const CString& wav_name) {
  if (wav_name.GetLength() < 3) return ogg_folder;
  CString path = ogg_folder + wav_name;
  const int length = path.GetLength();
  // Shorter only when the join found no memory (and said so).
  if (length < ogg_folder.GetLength() + 3) return path;
  char* text = path.GetBuffer();
  text[length - 3] = 'o';
  text[length - 2] = 'g';
  text[length - 1] = 'g';
  return path;
}

bool OggNameInto(const char* wav_name, int length, std::string* out) {
  if (length < 3) return false;
  out->assign(wav_name, static_cast<size_t>(length) - 3);
  out->append("ogg", 3);
  return true;
}
