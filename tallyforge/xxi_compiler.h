#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tallyforge/xxi_lexer.h"
#include "tallyforge/xxi_table.h"
#include "xxi_compiler_interface.h"

// Compiles an XXI text into a ".wai" file. The library holds one object of
// this class; its last-message text is library-wide (last_message.h).
class CXxiCompiler final : public IXxiCompiler {
 public:
  // The links of a table may take at most this many bytes of a ".wai" file
  // (4 per value, 1 per string); a text that asks for more is rejected.
  static constexpr uint64_t kMaxLinkBytes = uint64_t{256} << 20;

  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 0; }
  // Loads and parses the text at the CP932 `path` and writes the ".wai" file
  // named by MakeWaiPath. False after SetLastMessage; never throws.
  bool Compile(const char* path) override;
  const char* GetErrorText() override;

  // Resets the table and reads the loaded text into it. False after
  // SetLastMessage with the first error; the table then keeps what the
  // statements before the error set.
  bool Parse();
  // Writes the table as a ".wai" file. The file is written under a temporary
  // name beside it and then renamed into place, so a failed write leaves
  // any earlier file of that name as it was and no partial file behind.
  bool WriteWai(const char* output_path);
  // The ".wai" image of the table. False when it cannot be built (no memory,
  // or 2 GiB or more).
  bool BuildWaiImage(std::vector<unsigned char>* image) const;

  // `path` up to its last "." that is not inside a double-byte character
  // (folder names included), followed by ".wai", the output name the interface promises.
  static std::string MakeWaiPath(const char* path);

  // Lowers the limit on the links' bytes (whole MiB); for tests that must
  // stay small. The program always works with kMaxLinkBytes.
  void SetLinkByteLimit(uint64_t limit) { link_byte_limit_ = limit; }

  CXxiLexer& GetLexer() { return lexer_; }
  const XxiTable& GetTable() const { return table_; }

 private:
  bool ParseStatements();
  bool ParseVersion();
  bool ParseData();
  bool ParseNumofLink();
  bool ParseNumofDword();
  bool ParseNumofString();
  bool ParseDefaultDword();
  bool ParseDword();
  bool ParseRangeRow();
  bool ParseSingleRow();
  // Reads the ", value" items of a row whose values go to links first..last.
  bool ParseRowValues(int32_t first, int32_t last);
  // Raises `message` (with the noted line as its one value), or the more
  // exact message when the last read failed for a reason of its own.
  bool Fail(const char* message);
  bool FitsLimit(int64_t links, int64_t values, int64_t strings);
  // Charges `writes` link values against the parse's budget (as many values
  // as the size limit has bytes, a multiple of any real table), so that a
  // short text cannot repeat whole-table statements for minutes. False,
  // after its message, once the budget is spent.
  bool SpendWrites(uint64_t writes);
  bool ResizeLinks(int32_t links, int32_t values, int32_t strings);

  CXxiLexer lexer_;
  XxiTable table_;
  uint64_t link_byte_limit_ = kMaxLinkBytes;
  uint64_t writes_left_ = 0;
};
