#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/cstring.h"
#include "base/memory.h"
#include "clients/component_library.h"
#include "interface_id.h"
#include "xxi_compiler_interface.h"

// The program's side of Tallyforge: collects one XXI row per registered file
// and writes the table at the end of the run.
class CTableWriter {
 public:
  CTableWriter();
  // Removes a table not put in place; releases the compiler, then unloads
  // the library.
  ~CTableWriter();
  CTableWriter(const CTableWriter&) = delete;
  CTableWriter& operator=(const CTableWriter&) = delete;

  // Loads "Tallyforge.dll" and names the table: the link name with "txt"
  // (kind W) or "bgi" (kind B) as its last three bytes, and for kind W the
  // ".wai" file the compiler makes of it (FinishedTableNameOf).
  bool Init(bool kind_b, const CString& link_name);
  // With true, the table is put in place even when the one that stands
  // under its name holds the same bytes. Before WriteAndCompile.
  void SetRewrite(bool rewrite) { rewrite_ = rewrite; }
  // Answers whether the table standing under `name` was made from `text`
  // and has not changed since (a record the caller keeps). Then
  // WriteAndCompile takes it as current without writing or compiling
  // anything (unless SetRewrite). Before WriteAndCompile.
  using StandingCheck = std::function<bool(const std::string& name, const std::string& text)>;
  void SetStandingCheck(StandingCheck check) { standing_check_ = std::move(check); }
  // After WriteAndCompile: the table's text (the ".bgi" bytes for kind B),
  // and the table's own name.
  const std::string& GetText() const { return text_; }
  const CString& GetFinishedName() const { return finished_name_; }
  void AddLoopRow(int32_t link, int32_t loop_start, int32_t loop_end, int32_t play_count);
  void AddCategoryRow(int32_t link, int32_t category);
  // Kind W: writes the text, compiles it to ".wai", deletes the text.
  // Kind B: writes the nibble-swapped ".bgi". False after a message. The
  // table is made under a temporary name beside its own and waits there
  // for PutInPlace, so that it never stands beside volumes of another link;
  // a table that is never put in place is removed with this object. When
  // the compile fails, the text stays under its own name for the user.
  // A table whose bytes equal those of the table standing under its name
  // is not put in place (the standing one keeps its time and file): then
  // nothing waits, IsCurrent answers true, and PutInPlace succeeds.
  bool WriteAndCompile(int32_t highest_link);
  // The table written stood already, byte for byte.
  bool IsCurrent() const { return current_; }
  // Puts the table of WriteAndCompile under its own name (".wai" or ".bgi"),
  // replacing the table of an earlier run. True at once for a table found
  // current. False after a message when it cannot, or when there is no
  // table waiting.
  bool PutInPlace();
  // Hands the table of WriteAndCompile to a caller that puts it in place
  // with other files (the volumes): its temporary name and its own name.
  // From then on it is the caller's to put in place or remove. False when
  // no table waits.
  bool TakeWaiting(CString* temporary, CString* final_name);

 private:
  // Appends the `length` bytes of `row` to the row buffer; a failed resize
  // (its message shown) marks the rows as lost.
  void AppendRow(const char* row, int32_t length);
  // Writes `text` into a new temporary file beside `final_name`, with
  // `extension`; false without a message when it cannot.
  static bool WriteTemporary(const CMemory& text, const CString& final_name, const char* extension,
                             CString* temporary);
  // Removes a table that waits for PutInPlace.
  void DiscardWaiting();
  // Marks the waiting table current, and removes it, when the table that
  // stands under its name holds the same bytes (unless rewrite_). True.
  bool KeepStandingIfSame();

  bool kind_b_ = false;
  // The rows so far, without a terminating zero: the first rows_size_ bytes
  // of rows_. The buffer grows by doubling, so that a run over thousands of
  // files does not copy the whole table again for every row.
  CMemory rows_;
  int32_t rows_size_ = 0;
  CString table_name_;
  // The table's own name once finished (FinishedTableNameOf).
  CString finished_name_;
  InterfaceId interface_id_ = kXxiCompilerId;
  CComponent<IXxiCompiler> compiler_;
  // A row could not be kept: the table would be incomplete, so it is not
  // written (the memory message has been shown).
  bool rows_lost_ = false;
  // The table written by WriteAndCompile under its temporary name, and the
  // name it takes in PutInPlace; both empty when no table waits.
  CString waiting_table_;
  CString final_table_;
  bool rewrite_ = false;
  bool current_ = false;
  StandingCheck standing_check_;
  std::string text_;
};
