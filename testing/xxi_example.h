#pragma once

#include <string>

#include "testing/test_support.h"

// The example table of the XXI format, as text and as the compiled file.
namespace test_support {

// The example text of the format: three links, one key.
inline const char* ExampleText() {
  return "Version = 1\n"
         "data DWORD {\n"
         "    \"バージョン\" = 1\n"
         "}\n"
         "NumofLink = 2\n"
         "NumofDWORD = 3\n"
         "NumofString = 0\n"
         "DefaultDWORD[0] = -1\n"
         "DWORD {\n"
         "    // two links\n"
         "    1, 1, 0, 7\n"
         "}\n";
}

// The 63-byte file of ExampleText().
inline std::string ExampleWai() {
  return Hex(
      "58 49 32 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00 01 00 00 00"
      "FF FF FF FF 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 07 00 00 00"
      "83 6F 81 5B 83 57 83 87 83 93 00 01 00 00 00");
}

}  // namespace test_support
