// The window program's script when it was started without a path: the
// system's open-file dialog; with a folder: its "Dir.hed".
#include <windows.h>
#include <commdlg.h>

#include "base/error_report.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"
#include "ui/script_choice.h"

namespace {

// The text without the quotes a shortcut or Explorer puts around a path.
std::string Unquoted(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out.front() == '"') out.erase(0, 1);
  if (!out.empty() && out.back() == '"') out.pop_back();
  return out;
}

}  // namespace

bool ChooseScriptPath(std::string* cp932_path) {
  if (!cp932_path->empty()) {
    std::string folder = Unquoted(*cp932_path);
    if (UseFolderScript(&folder)) *cp932_path = folder;
    return true;
  }
  wchar_t file[MAX_PATH * 4] = {};
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof(dialog);
  // Pairs of a shown name and a pattern, the list ending in an empty pair.
  dialog.lpstrFilter =
      L"\x30EA\x30F3\x30AF\x30B9\x30AF\x30EA\x30D7\x30C8 (*.hed)\0*.hed\0"  // リンクスクリプト
      L"\x3059\x3079\x3066\x306E\x30D5\x30A1\x30A4\x30EB (*.*)\0*.*\0";     // すべてのファイル
  dialog.lpstrFile = file;
  dialog.nMaxFile = static_cast<DWORD>(sizeof(file) / sizeof(file[0]));
  dialog.lpstrTitle = L"sonBinder";
  dialog.lpstrDefExt = L"hed";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!::GetOpenFileNameW(&dialog)) return false;
  if (!platform::WideToCp932(file, cp932_path)) {
    std::string utf8;
    if (!platform::WideToUtf8(file, &utf8)) utf8 = "?";
    ErrorBox("[%s]パスをShift_JISに変換できません", platform::EscapeNonAscii(utf8).c_str());
    cp932_path->clear();
    return false;
  }
  return true;
}
