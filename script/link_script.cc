/*
 * Reads a link script into a link name, its kind and a list of rows. Load has the token reader
 * split the file and shows the faults it found; Parse then walks the tokens by index and stops at
 * the first failed check. Past "#SonBinder", Parse records in `problem_token_` the index it is
 * about to check, which is how Load can show the place beneath the message after a failure.
 */
#include "script/link_script.h"

#include <new>
#include <string>

#include "base/error_report.h"
#include "script/link_name.h"

namespace {

// Null both for no token at `index` and for a token of another kind, so that one test in Parse
// covers both.
const CString* StringAt(const CTokenFile& tokens, int index) {
  const CToken* token = tokens.GetToken(index);
  return token ? token->GetStringValue() : nullptr;
}

const int32_t* IntegerAt(const CTokenFile& tokens, int index) {
  const CToken* token = tokens.GetToken(index);
  return token ? token->GetIntValue() : nullptr;
}

// Where the script's token `index` (the end, for none) stands, and what
// was found there: the line after a message of the script's checks.
void ShowPlaceOf(const CString& file_name, const CTokenFile& tokens, int index) {
  const CToken* token = tokens.GetToken(index);
  const TextPlace& place = token != nullptr ? token->GetPlace() : tokens.GetEndPlace();
  ProblemDetail("[%s]%d行目%d文字目: %s", file_name.GetText(), place.line, place.column,
                DescribeFoundToken(token).GetText());
}

// The index of the first string token that is "#SonBinder" but for upper
// and lower case; the token count when there is none.
int NearMagic(const CTokenFile& tokens) {
  for (int i = 0; i < tokens.GetCount(); ++i) {
    const CString* text = StringAt(tokens, i);
    if (text == nullptr) continue;
    CString lowered = *text;
    lowered.MakeLower(0);
    if (lowered == "#sonbinder") return i;
  }
  return tokens.GetCount();
}

// The longest text shown of a token: a line of the log stays readable.
constexpr int kShownTextBytes = 48;

}  // namespace

CString DescribeFoundToken(const CToken* token) {
  CString out;
  if (token == nullptr) return CString("ファイルの終わり");
  if (token->GetIntValue() != nullptr) return out.Format("数字%d", *token->GetIntValue());
  if (token->GetStringValue() == nullptr) return CString("値のないトークン");
  CString text = *token->GetStringValue();
  // Cut between characters, never inside a double-byte one.
  int end = 0;
  while (end < text.GetLength()) {
    const int step = text.IsLeadByte(end) && end + 1 < text.GetLength() ? 2 : 1;
    // With 47 single bytes and then a double-byte character, 47 + 2 exceeds 48, so the cut falls
    // at 47.
    if (end + step > kShownTextBytes) break;
    end += step;
  }
  std::string shown(text.GetText(), static_cast<size_t>(end));
  if (end < text.GetLength()) shown += "...";
  return out.Format("文字列\"%s\"", shown.c_str());
}

bool CLinkScript::Load(const CString& file_name) {
  CTokenFile tokens;
  const bool read = tokens.Analisys(file_name);
  if (!read) ErrorBox("[%s]の解析に失敗しました", file_name.GetText());
  // Faults are shown even when reading succeeded: an unclosed string is reported here and Parse
  // still runs.
  for (const TokenFault& fault : tokens.GetFaults()) {
    ProblemDetail("[%s]%d行目%d文字目: %s", file_name.GetText(), fault.place.line,
                  fault.place.column, fault.what.c_str());
  }
  if (!read) return false;
  if (Parse(tokens)) return true;
  ShowPlaceOf(file_name, tokens, problem_token_);
  return false;
}

bool CLinkScript::Parse(const CTokenFile& tokens) {
  int p = 0;
  for (;; ++p) {
    if (p >= tokens.GetCount()) {
      // The search ran to the end, so `p` names no token; a string that differs only in case is
      // pointed at instead, else the end of the file.
      problem_token_ = NearMagic(tokens);
      return ErrorBox("#SonBinderがありません");
    }
    const CString* text = StringAt(tokens, p);
    if (text != nullptr && *text == "#SonBinder") break;
  }
  ++p;

  // From here on a failed check names the token it looked at.
  problem_token_ = p;
  const CString* name = StringAt(tokens, p);
  if (name == nullptr) return ErrorBox("リンク名が書かれていません");
  link_name_ = *name;
  int length = link_name_.GetLength();
  if (length < 6) return ErrorBox("リンク名が不正です");
  // Raises the last six bytes before LinkKindOf, which takes upper case only: "soundba.qpk"
  // becomes "soundBA.QPK", kind B. The length check above keeps the start index from going
  // negative.
  link_name_.MakeUpper(length - 6);
  if (!LinkKindOf(link_name_, &kind_)) return ErrorBox("リンク名が不正です");
  ++p;

  // One pass per row of six tokens, ended when no token stands at a row's start; line breaks play
  // no part. A failure midway leaves the incomplete row in `entries_`, so the list is complete
  // only after true.
  while (tokens.GetToken(p) != nullptr) {
    problem_token_ = p;
    // The entry joins the list before any of its fields is read.
    CCategoryEntry* entry = new (std::nothrow) CCategoryEntry;
    if (entry == nullptr) return ErrorBox("メモリが足りません");
    entries_.emplace_back(entry);

    const CString* drive = StringAt(tokens, p);
    if (drive == nullptr) return ErrorBox("ドライブ名がありません");
    CString drive_text = *drive;
    drive_text.MakeLower(0);
    // Only the first byte counts: "C:" gives 2, and an empty string gives 0 - 97 = -97. No range
    // is checked here; VolumeOfDrive turns an index outside 0 to 25 into 0.
    entry->drive_index = static_cast<signed char>(drive_text[0]) - 'a';

    problem_token_ = p + 1;
    const int32_t* category = IntegerAt(tokens, p + 1);
    if (category == nullptr) return ErrorBox("カテゴリーがありません");
    entry->category = *category;

    problem_token_ = p + 2;
    const CString* folder = StringAt(tokens, p + 2);
    if (folder == nullptr) return ErrorBox("ソースフォルダ名がありません");
    entry->source_folder = *folder;

    problem_token_ = p + 3;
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

    problem_token_ = p + 4;
    const int32_t* ratio = IntegerAt(tokens, p + 4);
    if (ratio == nullptr) return ErrorBox("ogg圧縮ratioがありません");
    entry->ratio = *ratio;

    problem_token_ = p + 5;
    const int32_t* offset = IntegerAt(tokens, p + 5);
    if (offset == nullptr) return ErrorBox("リンク番号offsetがありません");
    entry->link_offset = *offset;

    p += 6;
  }
  // Clears the index left by the last checks, since -1 stands for no failure.
  problem_token_ = -1;
  return true;
}

const CCategoryEntry* CLinkScript::GetEntry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].get();
}
