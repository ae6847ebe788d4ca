#include "script/ogg_name.h"

#include <cstring>

namespace {

// What takes the place of a WAV name's last three bytes.
constexpr char kOggEnding[] = "ogg";
constexpr int kEndingLength = 3;

// Puts the ending over the last three of `length` bytes (at least three).
void EndWithOgg(char* text, int length) {
  std::memcpy(text + length - kEndingLength, kOggEnding, kEndingLength);
}

}  // namespace

CString OggFolderOf(const CString& source_folder) { return source_folder + kOggFolderName + "\\"; }

bool OggNameOf(const CString& wav_name, CString* ogg_name) {
  int length = wav_name.GetLength();
  if (length < kEndingLength) return false;
  *ogg_name = wav_name;
  char* text = ogg_name->GetBuffer();
  // Empty only when the copy found no memory (and said so).
  if (text[0] == '\0') return true;
  EndWithOgg(text, length);
  return true;
}

CString OggPathOf(const CString& ogg_folder, const CString& wav_name) {
  if (wav_name.GetLength() < kEndingLength) return ogg_folder;
  CString path = ogg_folder + wav_name;
  const int length = path.GetLength();
  // Shorter only when the join found no memory (and said so).
  if (length < ogg_folder.GetLength() + kEndingLength) return path;
  EndWithOgg(path.GetBuffer(), length);
  return path;
}

bool OggNameInto(const char* wav_name, int length, std::string* out) {
  if (length < kEndingLength) return false;
  out->assign(wav_name, static_cast<size_t>(length));
  EndWithOgg(out->data(), length);
  return true;
}
