/*
 * Reads files whole into strings through whichever backend supplies OpenSystemFile; a failed open
 * arrives as a null stream and gives an empty string.
 */
#include "testing/test_system.h"

namespace test_support {

std::string ReadToEndAndClose(FILE* f) {
  std::string out;
  if (f == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

std::string ReadWholeFile(const std::string& system_path) {
  return ReadToEndAndClose(OpenSystemFile(system_path, "rb"));
}

}  // namespace test_support
