/*
 * Takes link names apart and builds the names of related files by counting bytes from the end;
 * only the finished table's name depends on a dot. A name is shortened by writing a zero byte into
 * a copy, and later appends continue from there.
 */
#include "script/link_name.h"

#include "platform/path_text.h"
#include "xxi_compiler_interface.h"

namespace {

constexpr int kKindFromEnd = 6;
constexpr int kVolumePartLength = 5;  // the volume letter and ".qpk"
constexpr int kExtensionLength = 3;

}  // namespace

// On false `*kind` keeps its old value. In "soundWA.qpk", 11 bytes, the letter read is at index 5,
// the 'W'.
bool LinkKindOf(const CString& link_name, LinkKind* kind) {
  const int length = link_name.GetLength();
  if (length < kKindFromEnd) return false;
  const char letter = link_name.GetText()[length - kKindFromEnd];
  if (letter == 'W') {
    *kind = kLinkKindW;
  } else if (letter == 'B') {
    *kind = kLinkKindB;
  } else {
    return false;
  }
  return true;
}

bool LinkBaseNameOf(const CString& link_name, CString* base_name) {
  const int length = link_name.GetLength();
  if (length <= kVolumePartLength) return false;
  *base_name = link_name;
  (*base_name)[length - kVolumePartLength] = '\0';
  return true;
}

CString VolumeFileNameOf(const CString& base_name, int32_t volume) {
  // Volume 3 gives 'C'; the caller keeps `volume` within 1 to 26, as nothing here checks it.
  const char letter[2] = {static_cast<char>('A' + volume - 1), '\0'};
  return base_name + letter + ".qpk";
}

CString TableNameOf(const CString& link_name, LinkKind kind) {
  CString name = link_name;
  const int cut = name.GetLength() - kExtensionLength;
  if (cut >= 0) name[cut] = '\0';
  name += CString(kind == kLinkKindB ? "bgi" : "txt");
  return name;
}

CString FinishedTableNameOf(const CString& link_name, LinkKind kind) {
  const CString text = TableNameOf(link_name, kind);
  if (kind == kLinkKindB) return text;
  return CString(platform::ReplaceLastExtension(text.GetText(), kWaiExtension).c_str());
}
