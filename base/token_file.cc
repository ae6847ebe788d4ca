#include "base/token_file.h"

#include <new>

#include "base/error_report.h"
#include "base/memory_file.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kMaxDigits = 1023;       // the work area holds 1023 digits
constexpr int kMaxStringBytes = 4094;  // a string holds at most 4093 bytes

}  // namespace

CTokenFile::Class CTokenFile::Classify() const {
  if (position_ >= size_) return Class::kEnd;
  unsigned char b = text_[position_];
  if (platform::IsCp932LeadByte(b)) {
    // A lead byte with no second byte still counts as double-byte; the
    // string reader treats it as the end.
    if (b == 0x81 && position_ + 1 < size_ && text_[position_ + 1] == 0x40) {
      return Class::kWideBlank;
    }
    return Class::kDoubleByte;
  }
  switch (b) {
    case 0x1A:
      return Class::kEnd;
    case ' ':
    case '\t':
      return Class::kBlank;
    case '\r':
      return Class::kLineEnd;
    case '"':
      return Class::kQuote;
    case ',':
      return Class::kComma;
    default:
      return (b >= '0' && b <= '9') ? Class::kDigit : Class::kOther;
  }
}

void CTokenFile::SkipBlanks() {
  for (;;) {
    Class c = Classify();
    if (c == Class::kBlank) {
      position_ += 1;
    } else if (c == Class::kWideBlank) {
      position_ += 2;
    } else {
      return;
    }
  }
}

int32_t CTokenFile::GetInt() {
  uint32_t value = 0;
  int digits = 0;
  while (Classify() == Class::kDigit) {
    if (digits == kMaxDigits) {
      // The rest starts a new number at the digit that did not fit.
      ErrorBox("数字変換に失敗しました。(CTokenFile::GetInt())");
      return 0;
    }
    value = value * 10u + static_cast<uint32_t>(text_[position_] - '0');
    ++digits;
    ++position_;
  }
  return static_cast<int32_t>(value);
}

CString CTokenFile::GetString() {
  if (Classify() != Class::kQuote) {
    ErrorBox("文字列変換に失敗しました(CTokenFile::GetString())");
    return CString();
  }
  ++position_;
  std::string collected;
  for (;;) {
    if (static_cast<int>(collected.size()) >= kMaxStringBytes) {
      ErrorBox("文字列変換に失敗しました");
      return CString();
    }
    switch (Classify()) {
      case Class::kQuote:
        ++position_;
        return CString(collected.c_str());
      case Class::kBlank:
      case Class::kDigit:
      case Class::kOther:
        collected += static_cast<char>(text_[position_]);
        position_ += 1;
        break;
      case Class::kWideBlank:
      case Class::kDoubleByte:
        if (position_ + 1 >= size_) {  // a lead byte with no second byte
          ErrorBox("文字列変換に失敗しました。\"がありません。");
          return CString();
        }
        collected += static_cast<char>(text_[position_]);
        collected += static_cast<char>(text_[position_ + 1]);
        position_ += 2;
        break;
      case Class::kComma:
        ErrorBox("文字列変換に失敗しました。文字列の途中に,があります。");
        return CString();
      case Class::kLineEnd:
        ErrorBox("文字列変換に失敗しました。文字列の途中に改行があります。");
        return CString();
      case Class::kEnd:
        ErrorBox("文字列変換に失敗しました。\"がありません。");
        return CString();
    }
  }
}

bool CTokenFile::Append(int32_t type, int32_t integer, const CString* text) {
  std::unique_ptr<CToken> token(new (std::nothrow) CToken);
  if (!token) return ErrorBox("メモリが足りません(CTokenFile::Analisys())");
  token->Set(type, integer, text);  // appended whatever Set answers
  try {
    tokens_.push_back(std::move(token));
  } catch (const std::bad_alloc&) {
    return ErrorBox("メモリが足りません(CTokenFile::Analisys())");
  }
  return true;
}

bool CTokenFile::AnalyseText(const unsigned char* text, int32_t size) {
  text_ = text;
  size_ = size > 0 ? size : 0;
  position_ = 0;
  bool result = true;
  for (bool done = false; !done;) {
    switch (Classify()) {
      case Class::kBlank:
      case Class::kWideBlank:
        SkipBlanks();
        break;
      case Class::kComma:
        position_ += 1;
        break;
      case Class::kLineEnd:
        position_ += 2;  // the byte after CR is taken as its LF, whatever it is
        break;
      case Class::kDigit: {
        int32_t value = GetInt();
        if (!Append(CToken::kInteger, value, nullptr)) result = false, done = true;
        break;
      }
      case Class::kQuote: {
        CString value = GetString();
        if (!Append(CToken::kString, 0, &value)) result = false, done = true;
        break;
      }
      case Class::kEnd:
        done = true;
        break;
      case Class::kOther:
      case Class::kDoubleByte:
        result = ErrorBox("解析不能な文字が出現しました");
        done = true;
        break;
    }
  }
  text_ = nullptr;
  size_ = 0;
  position_ = 0;
  return result;
}

bool CTokenFile::Analisys(const CString& path) {
  Clear();
  CMemoryFile file;
  if (!file.Load(path.GetText())) {
    ErrorBox("[%s]ファイルが見つかりません。", path.GetText());
    file.Free();
  }
  return AnalyseText(file.GetData(), file.GetSize());
}

const CToken* CTokenFile::GetToken(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return tokens_[static_cast<size_t>(index)].get();
}

void CTokenFile::Clear() {
  tokens_.clear();
  text_ = nullptr;
  size_ = 0;
  position_ = 0;
}
