#include "clients/table_writer.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "base/error_report.h"
#include "base/memory_file.h"
#include "base/path_too_long.h"
#include "clients/component_library.h"
#include "clients/replacement_message.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/replacement_set.h"
#include "platform/source_date_epoch.h"
#include "platform/temporary_file.h"
#include "script/link_name.h"

namespace {

// The table's head, up to the count text, and the tail of each link kind.
constexpr char kHead[] =
    "Version=  1\r\n\r\ndata DWORD{\r\n\t\"バージョン\"=  1\r\n}\r\nNumofLink  = ";
constexpr char kTailW[] =
    "\r\nNumofDWORD =   3\r\nNumofString=   0\r\nDefaultDWORD[0] =  -1\r\n\r\nDWORD{\r\n"
    "\t// LINK   ,ループ回数,再生時間,グループ\r\n";
constexpr char kTailB[] =
    "\r\nNumofDWORD = 256\r\nNumofString=   0\r\nDefaultDWORD[0] =  -1\r\n\r\nDWORD{\r\n";

// Room kept below the largest buffer for the head, the count and the "}".
constexpr int32_t kHeaderRoom = 4096;

// The longest row: four fields of up to 11 characters, their commas and the
// longest tail.
constexpr size_t kRowRoom = 4 * 12 + 8;

// Writes the four fields of a row as "%10d,%10d,%10d,%10d" followed by
// `tail` into `out` (kRowRoom bytes) and answers its length: each value
// right-aligned in ten columns, wider when it needs more, as printf writes
// it, without the cost of a formatted print for every row.
int32_t FormatRow(const int32_t (&fields)[4], const char* tail, char* out) {
  char* p = out;
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0) *p++ = ',';
    char digits[12];
    const size_t n =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof(digits), fields[i]).ptr - digits);
    for (size_t column = n; column < 10; ++column) *p++ = ' ';
    std::memcpy(p, digits, n);
    p += n;
  }
  const size_t tail_length = std::strlen(tail);
  std::memcpy(p, tail, tail_length);
  return static_cast<int32_t>(p - out + tail_length);
}

// The whole contents of a plain file; false when it cannot be read whole,
// or when its time is one the run would not leave (SOURCE_DATE_EPOCH).
bool ReadWhole(const char* path, std::string* bytes) {
  platform::FileFacts facts;
  platform::FileHandle file = platform::OpenFileForRead(path, &facts);
  if (file == platform::kInvalidFile) return false;
  bool read = facts.size < (1u << 30) && platform::IsWithinSourceDateEpoch(facts.write_time);
  if (read) {
    bytes->resize(static_cast<size_t>(facts.size));
    uint32_t done = 0;
    read = facts.size == 0 ||
           (platform::ReadFile(file, &(*bytes)[0], static_cast<uint32_t>(facts.size), &done) &&
            done == facts.size);
  }
  platform::CloseFile(file);
  return read;
}

// True when both files can be read and hold the same bytes.
bool SameContents(const char* a, const char* b) {
  std::string first;
  std::string second;
  try {
    return ReadWhole(a, &first) && ReadWhole(b, &second) && first == second;
  } catch (...) {
    return false;  // written again, which needs no comparison
  }
}

}  // namespace

CTableWriter::CTableWriter() = default;

CTableWriter::~CTableWriter() { DiscardWaiting(); }

bool CTableWriter::Init(bool kind_b, const CString& link_name) {
  kind_b_ = kind_b;
  if (!compiler_.Load("Tallyforge.dll", interface_id_)) {
    return ErrorBox("Tallyforge.dllが使用できません");
  }

  const LinkKind kind = kind_b ? kLinkKindB : kLinkKindW;
  table_name_ = TableNameOf(link_name, kind);
  finished_name_ = FinishedTableNameOf(link_name, kind);
  return true;
}

void CTableWriter::AppendRow(const char* row, int32_t length) {
  if (rows_lost_) return;
  const int32_t old_size = rows_size_;
  if (length > std::numeric_limits<int32_t>::max() - kHeaderRoom - old_size) {
    rows_lost_ = true;
    ErrorBox("メモリが足りません(CTableWriter::AppendRow())");
    return;
  }
  const int32_t needed = old_size + length;
  if (needed > rows_.GetSize()) {
    const int32_t most = std::numeric_limits<int32_t>::max() - kHeaderRoom;
    const int32_t doubled = rows_.GetSize() > most / 2 ? most : rows_.GetSize() * 2;
    if (!rows_.Resize(doubled > needed ? doubled : needed)) {
      // The buffer is gone with every earlier row: the table cannot be whole.
      rows_lost_ = true;
      return;
    }
  }
  std::memcpy(rows_.GetData() + old_size, row, static_cast<size_t>(length));
  rows_size_ = needed;
}

void CTableWriter::AddLoopRow(int32_t link, int32_t loop_start, int32_t loop_end,
                              int32_t play_count) {
  char row[kRowRoom];
  AppendRow(row, FormatRow({link, play_count, loop_start, loop_end}, ",-1\r\n", row));
}

void CTableWriter::AddCategoryRow(int32_t link, int32_t category) {
  char row[kRowRoom];
  AppendRow(row, FormatRow({link, 1, 0, category}, "\r\n", row));
}

bool CTableWriter::WriteAndCompile(int32_t highest_link) {
  // Rows lost to a failed resize have been reported; an incomplete table
  // is not written.
  if (rows_lost_) return false;
  if (compiler_.get() == nullptr) return ErrorBox("Tallyforge.dllが使用できません");

  // Every link 0 up to the highest is a row index of the table. A run that
  // registered nothing has no link numbers: its table has no links.
  const long long count = rows_size_ > 0 ? static_cast<long long>(highest_link) + 1 : 0;
  CString count_text;
  count_text.Format("%lld", count);
  CString header = CString(kHead) + count_text + (kind_b_ ? kTailB : kTailW);
  const int32_t header_length = header.GetLength();
  const int32_t rows_length = rows_size_;

  CMemoryFile text;
  if (!text.Alloc(header_length)) return false;
  std::memcpy(text.GetData(), header.GetText(), static_cast<size_t>(header_length));
  if (!text.Resize(header_length + rows_length + 1)) return false;
  if (rows_length > 0) {
    std::memcpy(text.GetData() + header_length, rows_.GetData(), static_cast<size_t>(rows_length));
  }
  text.GetData()[header_length + rows_length] = '}';

  if (kind_b_) {
    // Each byte with its two 4-bit halves exchanged; nothing is compiled.
    unsigned char* bytes = text.GetData();
    for (int32_t i = 0; i < text.GetSize(); ++i) {
      bytes[i] = static_cast<unsigned char>((bytes[i] << 4) | (bytes[i] >> 4));
    }
  }
  DiscardWaiting();
  current_ = false;
  text_.clear();
  const CString final_name = finished_name_;
  // A folder in the table's place could never be replaced by it: the run
  // stops here, before the link.
  if (platform::IsFolder(final_name.GetText())) {
    return ErrorBox("[%s]セーブに失敗しました", final_name.GetText());
  }
  // A table made from this very text that stands as it was made is kept
  // without writing or compiling the text again.
  try {
    text_.assign(reinterpret_cast<const char*>(text.GetData()),
                 static_cast<size_t>(text.GetSize()));
  } catch (const std::bad_alloc&) {
    text_.clear();  // no record is taken or made of it: written and compiled
  }
  if (!text_.empty() && !rewrite_ && standing_check_ &&
      standing_check_(final_name.GetText(), text_)) {
    current_ = true;
    return true;
  }
  if (kind_b_) {
    CString temporary;
    if (!WriteTemporary(text, final_name, ".tmp", &temporary)) {
      return ErrorBox("[%s]セーブに失敗しました%s", table_name_.GetText(),
                      PathTooLongLine(final_name.GetText()).GetText());
    }
    waiting_table_ = temporary;
    final_table_ = final_name;
    return KeepStandingIfSame();
  }

  // Kind W: the text goes to "<name>.wai.<letters>.txt", which Tallyforge
  // compiles into "<name>.wai.<letters>.wai" beside it.
  CString text_temporary;
  if (!WriteTemporary(text, final_name, ".txt", &text_temporary)) {
    return ErrorBox("[%s]セーブに失敗しました%s", table_name_.GetText(),
                    PathTooLongLine(final_name.GetText()).GetText());
  }
  const CString compiled(
      platform::ReplaceLastExtension(text_temporary.GetText(), kWaiExtension).c_str());
  if (!compiler_->Compile(text_temporary.GetText())) {
    // The text stays under its own name for the user to look at.
    if (!platform::RenameFile(text_temporary.GetText(), table_name_.GetText())) {
      platform::RemoveFile(text_temporary.GetText());
    }
    platform::RemoveFile(compiled.GetText());
    return ErrorBox("%s", compiler_->GetErrorText());
  }
  platform::RemoveFile(text_temporary.GetText());  // a text left behind does no harm
  if (!platform::ClampPathWriteTime(compiled.GetText())) {
    platform::RemoveFile(compiled.GetText());
    return ErrorBox("[%s]セーブに失敗しました", final_name.GetText());
  }
  waiting_table_ = compiled;
  final_table_ = final_name;
  return KeepStandingIfSame();
}

bool CTableWriter::KeepStandingIfSame() {
  current_ = !rewrite_ && SameContents(waiting_table_.GetText(), final_table_.GetText());
  if (current_) DiscardWaiting();
  return true;
}

bool CTableWriter::PutInPlace() {
  if (current_) return true;
  if (waiting_table_.GetLength() == 0) {
    return ErrorBox("[%s]セーブに失敗しました", table_name_.GetText());
  }
  const platform::SetResult placed = platform::PutSetInPlace(
      {platform::Replacement{waiting_table_.GetText(), final_table_.GetText()}}, std::string());
  if (!placed.in_place) {
    if (placed.folder || placed.failure == platform::FileFailure::kOther) {
      ErrorBox("[%s]セーブに失敗しました%s", final_table_.GetText(),
               PathTooLongLine(final_table_.GetText()).GetText());
    } else {
      ReportNotReplaced(final_table_.GetText(), placed.failure,
                        NotReplacedConsequence::kEarlierSetKept);
    }
    DiscardWaiting();
    return false;
  }
  waiting_table_ = CString();
  final_table_ = CString();
  return true;
}

bool CTableWriter::TakeWaiting(CString* temporary, CString* final_name) {
  if (waiting_table_.GetLength() == 0) return false;
  *temporary = waiting_table_;
  *final_name = final_table_;
  waiting_table_ = CString();
  final_table_ = CString();
  return true;
}

bool CTableWriter::WriteTemporary(const CMemory& text, const CString& final_name,
                                  const char* extension, CString* temporary) {
  std::string name;
  platform::FileHandle file = platform::CreateTemporaryFile(final_name.GetText(), extension, &name);
  if (file == platform::kInvalidFile) return false;
  // Under SOURCE_DATE_EPOCH the complete file takes no later time.
  const bool written =
      platform::WriteFile(file, text.GetData(), static_cast<uint32_t>(text.GetSize())) &&
      platform::ClampFileWriteTime(file);
  platform::CloseFile(file);
  if (!written) {
    platform::RemoveFile(name.c_str());
    return false;
  }
  *temporary = CString(name.c_str());
  return true;
}

void CTableWriter::DiscardWaiting() {
  if (waiting_table_.GetLength() > 0) platform::RemoveFile(waiting_table_.GetText());
  waiting_table_ = CString();
  final_table_ = CString();
}
