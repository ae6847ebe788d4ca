#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/test_support.h"

// A temporary folder for one test, removed with everything in it. Paths are
// handed to the system as they are: tests name files in ASCII or UTF-8.
using test_support::TempFolder;

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The whole file, or "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

inline bool Exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

// Bytes written as hexadecimal pairs, blanks ignored: "58 49 32 00".
inline std::string Hex(const char* pairs) {
  std::string bytes;
  std::string digits;
  for (const char* p = pairs; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\n') continue;
    digits += *p;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return bytes;
}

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
