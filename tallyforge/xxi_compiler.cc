/*
 * Runs load, parse and write in that order and stops at the first failure; Parse leaves its own
 * message, while the other two steps get theirs here.
 */
#include "tallyforge/xxi_compiler.h"

#include <new>

#include "platform/path_text.h"
#include "tallyforge/last_message.h"

bool CXxiCompiler::Compile(const char* path) {
  // A null pointer must not reach the %s of a message, so it is shown as empty text.
  const char* shown_path = path != nullptr ? path : "";
  try {
    if (!lexer_.Load(path)) return SetLastMessage("%s\n読み込みに失敗しました", shown_path);
    if (!Parse()) return false;
    const std::string output_path = MakeWaiPath(path);
    if (!WriteWai(output_path.c_str())) {
      return SetLastMessage("%s\n書き込みに失敗しました", output_path.c_str());
    }
    return true;
  } catch (const std::bad_alloc&) {
    return SetLastMessage("%s\nメモリが足りません", shown_path);
  }
}

const char* CXxiCompiler::GetErrorText() { return GetLastMessage(); }

std::string CXxiCompiler::MakeWaiPath(const char* path) {
  return platform::ReplaceLastExtension(path != nullptr ? path : "", kWaiExtension);
}
