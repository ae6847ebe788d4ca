#pragma once

#include <cstdint>

#include "interface_id.h"

// Tallyforge: {6483E860-D7BF-11D6-A413-00105A6C629E}
constexpr InterfaceId kXxiCompilerId = {
    0x6483E860, 0xD7BF, 0x11D6, {0xA4, 0x13, 0x00, 0x10, 0x5A, 0x6C, 0x62, 0x9E}};

// The extension of a compiled table. Compile names its output after the
// text's path: up to the last '.' that is not inside a double-byte
// character (a dot of a folder name counts), followed by kWaiExtension; a
// path without a dot gets it appended (platform::ReplaceLastExtension, the
// one rule both the component and the program that looks for the table
// follow).
constexpr char kWaiExtension[] = ".wai";

// Compiles an XXI text table into a ".wai" file beside it. CreateInterface
// answers the library's one static object; AddRef and Release count nothing.
// Compile must not run on two threads at once.
class IXxiCompiler {
 public:
  virtual int32_t AddRef() = 0;   // slot 0: always 1
  virtual int32_t Release() = 0;  // slot 1: always 0
  // Slot 2: `path` is a CP932 path of the XXI text. True when the ".wai"
  // file, named as kWaiExtension says, was written in full.
  virtual bool Compile(const char* path) = 0;
  // Slot 3: the message of the last failure ("" before any); valid until the
  // next failure or the unloading of the library.
  virtual const char* GetErrorText() = 0;

 protected:
  ~IXxiCompiler() = default;
};
