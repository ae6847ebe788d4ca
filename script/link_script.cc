#include "script/link_script.h"

#include <new>

#include "base/error_report.h"
#include "script/link_name.h"

namespace {

const CString* StringAt(const CTokenFile& tokens, int index) {
  const CToken* token = tokens.GetToken(index);
  return token ? token->GetStringValue() : nullptr;
}

const int32_t* IntegerAt(const CTokenFile& tokens, int index) {
  const CToken* token = tokens.GetToken(index);
  return token ? token->GetIntValue() : nullptr;
}

}  // namespace

bool CLinkScript::Load(const CString& file_name) {
  CTokenFile tokens;
  if (!tokens.Analisys(file_name)) {
    return ErrorBox("[%s]の解析に失敗しました", file_name.GetText());
  }
  return Parse(tokens);
}

bool CLinkScript::Parse(const CTokenFile& tokens) {
  int p = 0;
  for (;; ++p) {
    if (p >= tokens.GetCount()) return ErrorBox("#SonBinderがありません");
    const CString* text = StringAt(tokens, p);
    if (text != nullptr && *text == "#SonBinder") break;
  }
  ++p;

  const CString* name = StringAt(tokens, p);
  if (name == nullptr) return ErrorBox("リンク名が書かれていません");
  link_name_ = *name;
  int length = link_name_.GetLength();
  if (length < 6) return ErrorBox("リンク名が不正です");
  link_name_.MakeUpper(length - 6);
  if (!LinkKindOf(link_name_, &kind_)) return ErrorBox("リンク名が不正です");
  ++p;

  while (tokens.GetToken(p) != nullptr) {
    // The entry joins the list before any of its fields is read.
    CCategoryEntry* entry = new (std::nothrow) CCategoryEntry;
    if (entry == nullptr) return ErrorBox("メモリが足りません");
    entries_.emplace_back(entry);

    const CString* drive = StringAt(tokens, p);
    if (drive == nullptr) return ErrorBox("ドライブ名がありません");
    CString drive_text = *drive;
    drive_text.MakeLower(0);
    entry->drive_index = static_cast<signed char>(drive_text[0]) - 'a';

    const int32_t* category = IntegerAt(tokens, p + 1);
    if (category == nullptr) return ErrorBox("カテゴリーがありません");
    entry->category = *category;

    const CString* folder = StringAt(tokens, p + 2);
    if (folder == nullptr) return ErrorBox("ソースフォルダ名がありません");
    entry->source_folder = *folder;

    const CString* storage = StringAt(tokens, p + 3);
    if (storage == nullptr) return ErrorBox("ogg,wavの指定がありません");
    CString storage_text = *storage;
    storage_text.MakeLower(0);
    if (storage_text == "ogg") {
      entry->ogg = true;
    } else if (storage_text == "wav") {
      entry->ogg = false;
    } else {
      return ErrorBox("ogg,wavの指定がありません");
    }

    const int32_t* ratio = IntegerAt(tokens, p + 4);
    if (ratio == nullptr) return ErrorBox("ogg圧縮ratioがありません");
    entry->ratio = *ratio;

    const int32_t* offset = IntegerAt(tokens, p + 5);
    if (offset == nullptr) return ErrorBox("リンク番号offsetがありません");
    entry->link_offset = *offset;

    p += 6;
  }
  return true;
}

const CCategoryEntry* CLinkScript::GetEntry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].get();
}
