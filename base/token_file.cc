/*
 * Splits a CP932 text into integer and string tokens and records where failures were met. Analisys
 * loads a file and hands its bytes to AnalyseText, whose loop asks Classify what stands at
 * position_ and picks the reader for it. GetInt and GetString move position_ past what they take,
 * and Append stores the result with its place. The text is borrowed: text_ points at the caller's
 * bytes only while AnalyseText runs.
 */
#include "base/token_file.h"

#include <cstdio>
#include <new>

#include "base/error_report.h"
#include "base/memory_file.h"
#include "platform/text_encoding.h"

namespace {

constexpr int kMaxDigits = 1023;       // the work area holds 1023 digits
constexpr int kMaxStringBytes = 4094;  // a string holds at most 4093 bytes

// A byte that may stand for itself in a message: printable ASCII and
// half-width katakana.
bool IsShownByte(unsigned char b) { return (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); }

// A pair that is a CP932 double-byte character.
bool IsCp932Pair(unsigned char lead, unsigned char trail) {
  const bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  const bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  return lead_ok && trail_ok;
}

}  // namespace

TextPlace CTokenFile::PlaceAt(int32_t offset) {
  // Counting only goes forward, because a byte seen from behind does not tell whether it is a
  // trail byte. An earlier offset therefore starts again at 1:1.
  if (offset < counted_) {
    counted_ = 0;
    counted_place_ = TextPlace();
  }
  while (counted_ < offset && counted_ < size_) {
    const unsigned char b = text_[counted_];
    if (b == '\r' || b == '\n') {
      ++counted_place_.line;
      counted_place_.column = 1;
      // A CR without LF moves one byte, so the byte the reader swallows after it still fills
      // column 1 of the new line: in 7 CR X 8 the 8 stands at column 2.
      counted_ += (b == '\r' && counted_ + 1 < size_ && text_[counted_ + 1] == '\n') ? 2 : 1;
    } else {
      ++counted_place_.column;
      counted_ += (platform::IsCp932LeadByte(b) && counted_ + 1 < size_) ? 2 : 1;
    }
  }
  return counted_place_;
}

void CTokenFile::AddFault(const TextPlace& place, const std::string& what) {
  try {
    faults_.push_back({place, what});
  } catch (const std::bad_alloc&) {
    // The message itself has been shown; only its place is lost.
  }
}

// Needs position_ inside the text. AnalyseText calls it for kOther and kDoubleByte, which Classify
// returns only below size_.
std::string CTokenFile::DescribeUnexpectedByte() const {
  const unsigned char b = text_[position_];
  char area[64];
  if (b == '\n') return "改行がLFだけです";
  if (platform::IsCp932LeadByte(b) && position_ + 1 < size_) {
    const unsigned char trail = text_[position_ + 1];
    // The lead-byte test alone is not enough to print the pair: 0x80 0x20 passes it but is no
    // character, so it is given in hex.
    if (IsCp932Pair(b, trail)) {
      std::snprintf(area, sizeof(area), "引用符の外の文字「%c%c」(0x%02X 0x%02X)", b, trail, b,
                    trail);
    } else {
      std::snprintf(area, sizeof(area), "予期しないバイト0x%02X 0x%02X", b, trail);
    }
  } else if (IsShownByte(b)) {
    std::snprintf(area, sizeof(area), "引用符の外の文字「%c」(0x%02X)", b, b);
  } else {
    std::snprintf(area, sizeof(area), "予期しないバイト0x%02X", b);
  }
  return area;
}

CTokenFile::Class CTokenFile::Classify() const {
  // A CR as the last byte moves position_ to size_ + 1, so this has to be >= and not ==.
  if (position_ >= size_) return Class::kEnd;
  unsigned char b = text_[position_];
  // Comes before the switch so that a trail byte is never judged by itself. In 0x83 0x22 the
  // second byte has the value of a quote, but must not close the string.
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
      // A bare LF has no case above and ends up as kOther: outside a string it stops the reading,
      // inside one it is kept as text.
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
  const TextPlace start = PlaceAt(position_);
  uint32_t value = 0;
  int digits = 0;
  while (Classify() == Class::kDigit) {
    // Reached only when a 1024th digit follows, so exactly 1023 digits still pass. 1023 zeros and
    // a 5 give two tokens, 0 and 5.
    if (digits == kMaxDigits) {
      // The rest starts a new number at the digit that did not fit.
      ErrorBox("数字変換に失敗しました。(CTokenFile::GetInt())");
      AddFault(start, "数字が1023桁を超えています");
      return 0;
    }
    // Unsigned arithmetic makes overflow wrap without undefined behaviour: 4294967296 becomes 0,
    // and 2147483648 turns into -2147483648 with the cast below.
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
  // Faults of a string that does not end, or does not fit, name its
  // opening quote: that is where the user looks for it.
  const TextPlace quote = PlaceAt(position_);
  ++position_;
  std::string collected;
  for (;;) {
    // Tested before the next byte is looked at, even if that is the closing quote: 4093 bytes and
    // a quote pass, 4094 fail. A double-byte character can take the size from 4093 to 4095, hence
    // >=.
    if (static_cast<int>(collected.size()) >= kMaxStringBytes) {
      ErrorBox("文字列変換に失敗しました");
      AddFault(quote, "文字列が4093バイトを超えています");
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
          AddFault(quote, "文字列を閉じる「\"」がありません");
          return CString();
        }
        collected += static_cast<char>(text_[position_]);
        collected += static_cast<char>(text_[position_ + 1]);
        position_ += 2;
        break;
      // position_ stays on the comma, so AnalyseText goes on from there as if outside quotes.
      // "a,b" gives an empty string token, then the reading stops at b.
      case Class::kComma:
        ErrorBox("文字列変換に失敗しました。文字列の途中に,があります。");
        AddFault(PlaceAt(position_), "文字列の中に「,」があります");
        return CString();
      // The CR is left unread too; AnalyseText takes it as a normal line end and reads the next
      // line.
      case Class::kLineEnd:
        ErrorBox("文字列変換に失敗しました。文字列の途中に改行があります。");
        AddFault(quote, "文字列を閉じる「\"」がないまま行が終わっています");
        return CString();
      case Class::kEnd:
        ErrorBox("文字列変換に失敗しました。\"がありません。");
        AddFault(quote, "文字列を閉じる「\"」がありません");
        return CString();
    }
  }
}

bool CTokenFile::Append(int32_t type, int32_t integer, const CString* text,
                        const TextPlace& place) {
  std::unique_ptr<CToken> token(new (std::nothrow) CToken);
  if (!token) return ErrorBox("メモリが足りません(CTokenFile::Analisys())");
  token->Set(type, integer, text);  // appended whatever Set answers
  token->SetPlace(place);
  try {
    tokens_.push_back(std::move(token));
  } catch (const std::bad_alloc&) {
    return ErrorBox("メモリが足りません(CTokenFile::Analisys())");
  }
  return true;
}

// Resets the faults and the place counting but leaves tokens_ as it is; Analisys empties that list
// beforehand.
bool CTokenFile::AnalyseText(const unsigned char* text, int32_t size) {
  text_ = text;
  size_ = size > 0 ? size : 0;
  position_ = 0;
  counted_ = 0;
  counted_place_ = TextPlace();
  faults_.clear();
  // Turns false only for a byte that begins no token or when Append fails. A bad string or an
  // overlong number is reported and recorded, yet the reading goes on.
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
        // Taken before GetInt moves position_ beyond the number.
        const TextPlace place = PlaceAt(position_);
        int32_t value = GetInt();
        if (!Append(CToken::kInteger, value, nullptr, place)) result = false, done = true;
        break;
      }
      case Class::kQuote: {
        const TextPlace place = PlaceAt(position_);
        CString value = GetString();
        if (!Append(CToken::kString, 0, &value, place)) result = false, done = true;
        break;
      }
      case Class::kEnd:
        end_place_ = PlaceAt(position_);
        done = true;
        break;
      case Class::kOther:
      case Class::kDoubleByte:
        result = ErrorBox("解析不能な文字が出現しました");
        AddFault(PlaceAt(position_), DescribeUnexpectedByte());
        end_place_ = PlaceAt(position_);
        done = true;
        break;
    }
  }
  // Dropped only now, since PlaceAt and DescribeUnexpectedByte still read the text in the loop
  // above.
  text_ = nullptr;
  size_ = 0;
  position_ = 0;
  return result;
}

bool CTokenFile::Analisys(const CString& path) {
  Clear();
  CMemoryFile file;
  // A failed load does not end the call: the emptied buffer is read as a text of size 0, which
  // gives no tokens and true.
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
  faults_.clear();
  end_place_ = TextPlace();
  counted_ = 0;
  counted_place_ = TextPlace();
  text_ = nullptr;
  size_ = 0;
  position_ = 0;
}
