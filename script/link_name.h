#pragma once

#include <cstdint>

#include "base/cstring.h"
#include "script/category_entry.h"

// The parts of a link name, counted from its end: "<base name><kind
// letter><volume letter>.qpk", e.g. "soundWA.qpk" with base name "soundW".
// Every rule that cuts a link name apart, or names a file after it, lives
// here.

// The kind from the sixth byte from the end (upper case 'W' or 'B'); false
// for a shorter name or another letter.
bool LinkKindOf(const CString& link_name, LinkKind* kind);
// The name less its volume letter and ".qpk" (its last five bytes), which
// names every volume file; false for a name of five bytes or fewer.
bool LinkBaseNameOf(const CString& link_name, CString* base_name);
// The file of volume `volume` (1 to 26): the base name, the volume's letter
// 'A' to 'Z', ".qpk".
CString VolumeFileNameOf(const CString& base_name, int32_t volume);
// The table file beside the volumes: the name with its last three bytes
// replaced by "txt" (kind W, compiled to ".wai") or "bgi" (kind B); a name
// shorter than three bytes gets the extension appended.
CString TableNameOf(const CString& link_name, LinkKind kind);
// The table a finished run leaves: for kind B the ".bgi" text itself; for
// kind W the file Tallyforge compiles the text table into, named as the
// compiler names it: the text's name up to its last dot (a dot of a folder
// counts), followed by ".wai", or ".wai" appended when it has no dot.
// "soundWA.QPK" gives "soundWA.wai", "soundWAQPKX" (text "soundWAQtxt")
// gives "soundWAQtxt.wai".
CString FinishedTableNameOf(const CString& link_name, LinkKind kind);
