/*
 * Reads the text statement by statement and applies each one to the table at once, so their order
 * matters: a positive NumofLink or NumofDWORD sets all values back to zero, and defaults and rows
 * reach only links and values that exist by then. ParseStatements picks a method by keyword, and
 * that method reads the rest of its statement from the lexer. Link values are written only after a
 * charge to one budget shared by the whole parse. The first failure ends the parse.
 */
#include <new>
#include <string>

#include "tallyforge/last_message.h"
#include "tallyforge/xxi_compiler.h"

bool CXxiCompiler::Parse() {
  table_.Reset();
  // Refilled for each parse, or a second one would start with what the first left over.
  writes_left_ = link_byte_limit_;
  try {
    return ParseStatements();
  } catch (const std::bad_alloc&) {
    return SetLastMessage("XXI解析エラー(%d)\nメモリが足りません", lexer_.GetNotedLine());
  }
}

bool CXxiCompiler::ParseStatements() {
  std::string keyword;
  for (;;) {
    if (!lexer_.NextToken(&keyword, true)) {
      if (!lexer_.IsBroken()) return true;  // the end of the text
      return Fail("XXI解析エラー(%d)\nトークン解析エラーです");
    }
    bool ok;
    if (keyword == "Version") {
      ok = ParseVersion();
    } else if (keyword == "data") {
      ok = ParseData();
    } else if (keyword == "NumofLink") {
      ok = ParseNumofLink();
    } else if (keyword == "NumofDWORD") {
      ok = ParseNumofDword();
    } else if (keyword == "NumofString") {
      ok = ParseNumofString();
    } else if (keyword == "DefaultDWORD") {
      ok = ParseDefaultDword();
    } else if (keyword == "DWORD") {
      ok = ParseDword();
    } else {
      // Numbers and punctuation land here too: a stray "7" between statements is reported as an
      // unknown keyword.
      return SetLastMessage("%s (%d)\n【 %s 】解析不能なキーワードです", lexer_.GetPath().c_str(),
                            lexer_.GetNotedLine(), keyword.c_str());
    }
    if (!ok) return false;
  }
}

bool CXxiCompiler::Fail(const char* message) {
  const int32_t line = lexer_.GetNotedLine();
  // The next read resets the read error, so a failure must be raised before the lexer is used
  // again. For "Version = 2147483648" the range message takes the place of the caller's message
  // about a missing number.
  switch (lexer_.GetReadError()) {
    case CXxiLexer::ReadError::kTokenTooLong:
      return SetLastMessage("XXI解析エラー(%d)\nトークンが1023バイトを超えています", line);
    case CXxiLexer::ReadError::kNumberOutOfRange:
      return SetLastMessage("XXI解析エラー(%d)\n数値が32ビットの範囲を超えています", line);
    case CXxiLexer::ReadError::kKeyNotClosed:
      return SetLastMessage("XXI解析エラー(%d)\n【 data DWORD 】のキーが閉じられていません", line);
    case CXxiLexer::ReadError::kKeyTooLong:
      return SetLastMessage("XXI解析エラー(%d)\n【 data DWORD 】のキーが1023バイトを超えています",
                            line);
    case CXxiLexer::ReadError::kNone:
      break;
  }
  return SetLastMessage(message, line);
}

bool CXxiCompiler::ParseVersion() {
  if (!lexer_.Expect("=")) return Fail("XXI解析エラー(%d)\n【 Version 】の後に【 = 】がありません");
  int32_t number;
  if (!lexer_.ReadNumber(&number)) {
    return Fail("XXI解析エラー(%d)\n【 Version = 】の後に数値がありません");
  }
  table_.version = number;
  return true;
}

bool CXxiCompiler::ParseData() {
  if (!lexer_.Expect("DWORD")) {
    return Fail("XXI解析エラー(%d)\n【 data 】の後に【 DWORD 】がありません");
  }
  if (!lexer_.Expect("{")) {
    return Fail("XXI解析エラー(%d)\n【 data DWORD 】の後に【 { 】がありません");
  }
  std::string key;
  // The closing brace is tried before each key, so an empty block is accepted and pairs need no
  // separator.
  while (!lexer_.Expect("}")) {
    if (!lexer_.ReadString(&key)) {
      return Fail("XXI解析エラー(%d)\n【 data DWORD 】のキーが文字列ではありません");
    }
    if (!lexer_.Expect("=")) {
      return Fail("XXI解析エラー(%d)\n【 data DWORD 】キーの後に【 = 】がありません");
    }
    int32_t number;
    if (!lexer_.ReadNumber(&number)) {
      return Fail("XXI解析エラー(%d)\n【 data DWORD { ... キー = 】の後に数値がありません");
    }
    table_.pairs[key] = number;
  }
  return true;
}

bool CXxiCompiler::FitsLimit(int64_t links, int64_t values, int64_t strings) {
  // Widening before the multiplication and comparing by division keep every step from overflowing.
  // With 10 values and 4 strings a link takes 44 bytes, so the full limit of 268435456 bytes
  // allows 6100805 links.
  const uint64_t per_link = 4 * static_cast<uint64_t>(values) + static_cast<uint64_t>(strings);
  if (per_link == 0 || static_cast<uint64_t>(links) <= link_byte_limit_ / per_link) return true;
  return SetLastMessage("XXI解析エラー(%d)\nテーブルのサイズが%dMBを超えました",
                        lexer_.GetNotedLine(), static_cast<int>(link_byte_limit_ >> 20));
}

bool CXxiCompiler::SpendWrites(uint64_t writes) {
  if (writes <= writes_left_) {
    writes_left_ -= writes;
    return true;
  }
  return SetLastMessage("XXI解析エラー(%d)\nテーブルへの書き込みが多すぎます",
                        lexer_.GetNotedLine());
}

bool CXxiCompiler::ResizeLinks(int32_t links, int32_t values, int32_t strings) {
  if (!FitsLimit(links, values, strings)) return false;
  // The size check has to come first: it holds links times values to a quarter of the byte limit,
  // so the products here cannot overflow, and one resize costs at most a quarter of a full budget.
  if (!SpendWrites(static_cast<uint64_t>(links) * static_cast<uint64_t>(values))) return false;
  // Built apart first, so that running out of memory leaves the table whole.
  std::vector<int32_t> fresh(static_cast<size_t>(links) * static_cast<size_t>(values), 0);
  table_.values.swap(fresh);
  table_.link_count = links;
  table_.value_count = values;
  table_.string_count = strings;
  return true;
}

bool CXxiCompiler::ParseNumofLink() {
  if (!lexer_.Expect("=")) {
    return Fail("XXI解析エラー(%d)\n【 NumofLink 】の後に【 = 】がありません");
  }
  int32_t number;
  if (!lexer_.ReadNumber(&number)) {
    return Fail("XXI解析エラー(%d)\n【 NumofLink = 】の後に数値がありません");
  }
  // New records get the value and string counts already given, so the
  // counts may stand in any order.
  if (number > 0 && !ResizeLinks(number, table_.value_count, table_.string_count)) return false;
  // A count of zero or less is stored but resizes nothing: 4 followed by -1 leaves numof_link at
  // -1 and link_count at 4.
  table_.numof_link = number;
  return true;
}

bool CXxiCompiler::ParseNumofDword() {
  if (!lexer_.Expect("=")) {
    return Fail("XXI解析エラー(%d)\n【 NumofDWORD 】の後に【 = 】がありません");
  }
  int32_t number;
  if (!lexer_.ReadNumber(&number)) {
    return Fail("XXI解析エラー(%d)\n【 NumofDWORD = 】の後に数値がありません");
  }
  if (number > 0 && !ResizeLinks(table_.link_count, number, table_.string_count)) return false;
  table_.numof_dword = number;
  return true;
}

bool CXxiCompiler::ParseNumofString() {
  if (!lexer_.Expect("=")) {
    return Fail("XXI解析エラー(%d)\n【 NumofString 】の後に【 = 】がありません");
  }
  int32_t number;
  if (!lexer_.ReadNumber(&number)) {
    return Fail("XXI解析エラー(%d)\n【 NumofString = 】の後に数値がありません");
  }
  if (number > 0) {
    // Strings are always empty: only their count changes; values stay.
    if (!FitsLimit(table_.link_count, table_.value_count, number)) return false;
    table_.string_count = number;
  }
  table_.numof_string = number;
  return true;
}

bool CXxiCompiler::ParseDefaultDword() {
  if (!lexer_.Expect("[")) {
    return Fail("XXI解析エラー(%d)\n【 DefaultDWORD 】の後に【 [ 】がありません");
  }
  int32_t index;
  if (!lexer_.ReadNumber(&index)) {
    return Fail("XXI解析エラー(%d)\n【 DefaultDWORD[ 】の後に数値がありません");
  }
  if (!lexer_.Expect("]")) {
    return Fail("XXI解析エラー(%d)\n【 DefaultDWORD[nNum 】の後に【 ] 】がありません");
  }
  // Every record holds value_count values: an index outside them is refused
  // even when there are no records yet.
  if (index < 0 || index >= table_.value_count) {
    return SetLastMessage("XXI解析エラー(%d)\n【 DefaultDWORD[%d] 】の番号がNumofDWORDを超えました",
                          lexer_.GetNotedLine(), index);
  }
  if (!lexer_.Expect("=")) {
    return Fail("XXI解析エラー(%d)\n【 DefaultDWORD[nNum] 】の後に【 = 】がありません");
  }
  int32_t number;
  if (!lexer_.ReadNumber(&number)) {
    return Fail("XXI解析エラー(%d)\n【 DefaultDWORD[nNum] = 】の後に数値がありません");
  }
  // Charged for all links before the loop, so the default reaches every present link or none.
  if (!SpendWrites(static_cast<uint64_t>(table_.link_count))) return false;
  for (int32_t link = 0; link < table_.link_count; ++link) table_.Value(link, index) = number;
  return true;
}

bool CXxiCompiler::ParseDword() {
  if (!lexer_.Expect("{")) return Fail("XXI解析エラー(%d)\n【 DWORD 】の後に【 { 】がありません");
  while (!lexer_.Expect("}")) {
    // Expect puts any token other than "[" back, so ParseSingleRow still finds its link number.
    bool ok = lexer_.Expect("[") ? ParseRangeRow() : ParseSingleRow();
    if (!ok) return false;
  }
  return true;
}

bool CXxiCompiler::ParseRangeRow() {
  int32_t first;
  if (!lexer_.ReadNumber(&first)) {
    return Fail("XXI解析エラー(%d)\n【 DWORD { ... [ 】の後に数値がありません");
  }
  // In "[1-2]" the number read stops after the 1, and the "-" is taken here as punctuation. A
  // second "-" would belong to the next number: "[1--2]" gives -2, which ParseRowValues refuses.
  if (!lexer_.Expect("-")) {
    return Fail("XXI解析エラー(%d)\n【 DWORD { ... [nNum1 】の後に【 - 】がありません");
  }
  int32_t last;
  if (!lexer_.ReadNumber(&last)) {
    return Fail("XXI解析エラー(%d)\n【 DWORD { ... [nNum1- 】の後に数値がありません");
  }
  if (!lexer_.Expect("]")) {
    return Fail("XXI解析エラー(%d)\n【 DWORD { ... [nNum1-nNum2 】の後に【 ] 】がありません");
  }
  return ParseRowValues(first, last);
}

bool CXxiCompiler::ParseSingleRow() {
  int32_t index;
  if (!lexer_.ReadNumber(&index)) {
    return Fail("XXI解析エラー(%d)\n【 DWORD { ... 】の後に数値がありません");
  }
  return ParseRowValues(index, index);
}

bool CXxiCompiler::ParseRowValues(int32_t first, int32_t last) {
  const int32_t links = table_.link_count;
  // Checked before any value is read. With no links yet even link 0 is refused, so NumofLink has
  // to stand before the rows.
  if (first < 0 || first >= links || last < 0 || last >= links) {
    return SetLastMessage("XXI解析エラー(%d)\n[%d - %d]の範囲がNumofLinkを超えました",
                          lexer_.GetNotedLine(), first, last);
  }
  // The row ends at the first token that is no comma. "[1-2], 5, 7" sets value 0 of links 1 and 2
  // to 5 and their value 1 to 7.
  for (int32_t k = 0; lexer_.Expect(","); ++k) {
    int32_t number;
    if (!lexer_.ReadNumber(&number)) {
      return Fail("XXI解析エラー(%d)\n【 DWORD { ..., 】の後に数値がありません");
    }
    // With two values per link the third (k = 2) is refused, after the first two have been
    // written.
    if (k >= table_.value_count) {
      return SetLastMessage("XXI解析エラー(%d)\nデータの個数がNumofDWORDを超えました",
                            lexer_.GetNotedLine());
    }
    // A range such as 5 to 2 has its values read but writes none. It must skip the charge, because
    // its negative difference would turn into a huge unsigned number.
    if (first <= last && !SpendWrites(static_cast<uint64_t>(last - first) + 1)) return false;
    for (int32_t link = first; link <= last; ++link) table_.Value(link, k) = number;
  }
  return true;
}
