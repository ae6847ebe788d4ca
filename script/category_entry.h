#pragma once

#include <cstdint>

#include "base/cstring.h"

// One row of the link script.
struct CCategoryEntry {
  CString source_folder;    // used as a prefix: ends with a separator
  bool ogg = false;         // "ogg" row: sources are encoded before linking
  int32_t ratio = 0;        // Ogg quality = ratio * 0.01
  int32_t link_offset = 0;  // added to the number in each file name
  int32_t drive_index = 0;  // 0 for drive letter a; volume = drive index + 1
  int32_t category = 0;
};

// The link kind, from the sixth byte from the end of the link name.
enum LinkKind : unsigned char {
  kLinkKindW = 0,  // category table, compiled to ".wai"; unlooped sources
  kLinkKindB = 1,  // loop table, written as ".bgi"; looped 16-bit stereo 44100 Hz
};
