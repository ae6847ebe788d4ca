// sonbinder-inspect table [-o OUT] FILE
#include <string>
#include <vector>

#include "inspect/bgi_text.h"
#include "inspect/byte_source.h"
#include "inspect/command.h"
#include "inspect/command_support.h"
#include "inspect/display_text.h"
#include "inspect/wai_table.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

// Decodes one stored table into memory and writes it out as text. RunTable sorts the arguments,
// loads the whole file and picks the decoder, first by the leading bytes and only then by the file
// name. Both decoders fill the same string, which WriteText sends to the output file or to
// standard output. A file that fails to load or decode ends the run before any output is opened.
const char kTableHelp[] =
    "usage: sonbinder-inspect table [-o OUT] FILE\n"
    "\n"
    "Writes a table of the program back as XXI text:\n"
    "  a .wai file (it begins with \"XI2\"): an XXI text that the table compiler\n"
    "      (Tallyforge) turns into exactly the same bytes again;\n"
    "  a .bgi file: the loop table text that the program stored with the two\n"
    "      halves of every byte exchanged, exchanged back.\n"
    "\n"
    "The text is Shift_JIS, as the table compiler reads it. It goes to OUT with\n"
    "-o; otherwise to standard output, unchanged when that is a file or a pipe and\n"
    "shown as UTF-8 when it is a terminal.\n"
    "\n"
    "Exit code 0; 1 when the file cannot be read or is no table of the program (a\n"
    ".bgi file whose text, exchanged back, is not an XXI table is damaged).\n";

namespace {

// Tables are far smaller; anything this large is not one.
constexpr uint64_t kMaxTableBytes = uint64_t{1} << 31;

// Compares the last four bytes with ASCII letters lowered by hand, so "LOOP.BGI" gives ".bgi" and
// matches. A path shorter than four bytes is turned away first, since the `substr` start would
// wrap below zero.
bool EndsWithBgi(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".bgi";
}

bool WriteText(const std::string& text, const std::string& out_path) {
  if (out_path.empty()) {
    // Redirected output has to stay the Shift_JIS bytes that the table compiler reads, so only a
    // terminal gets the converted and escaped form.
    if (platform::StdoutIsTerminal()) {
      platform::WriteStdout(
          platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(text), true));
    } else {
      platform::WriteStdout(text);
    }
    return true;
  }
  platform::FileHandle file = platform::CreateFileForWrite(out_path.c_str());
  if (file == platform::kInvalidFile) {
    PrintError(DisplayText(out_path) +
               ": cannot be created: " + DisplayText(platform::LastSystemErrorText()));
    return false;
  }
  const bool written = platform::WriteFile(file, text.data(), static_cast<uint32_t>(text.size()));
  platform::CloseFile(file);
  if (!written) PrintError(DisplayText(out_path) + ": cannot be written");
  return written;
}

}  // namespace

int RunTable(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    platform::WriteStdout(kTableHelp);
    return kExitOk;
  }
  std::string out_path;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      if (i + 1 >= args.size()) return UsageError("table", "-o needs a file");
      // `++i` takes the next argument whatever it looks like, so "-o -x" names an output file "-x"
      // and the option test below does not see it.
      if (!ArgumentPath(args[++i], &out_path)) return kExitProblems;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("table", "unknown option " + a);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 1) return UsageError("table", "give one table file");
  std::string path;
  if (!ArgumentPath(paths[0], &path)) return kExitProblems;
  const std::string shown = DisplayText(path);

  std::vector<unsigned char> bytes;
  std::string error;
  if (!LoadWholeFile(path.c_str(), kMaxTableBytes, &bytes, &error)) {
    PrintError(shown + ": " + error);
    return kExitProblems;
  }
  std::string text;
  // The content decides before the name: a file called a.bgi that begins with these four bytes is
  // still read as a .wai table. The size test comes first so that the four bytes exist.
  if (bytes.size() >= 4 && bytes[0] == 'X' && bytes[1] == 'I' && bytes[2] == '2' && bytes[3] == 0) {
    WaiTable table;
    if (!ReadWaiTable(bytes.data(), bytes.size(), &table, &error)) {
      PrintError(shown + ": " + error);
      return kExitProblems;
    }
    text = WaiTableToXxiText(table);
  } else if (EndsWithBgi(path)) {
    // Exchanging the halves is its own inverse: 'X' is 0x58, stored as 0x85, and comes back as
    // 0x58. Any bytes can be exchanged, so the table test below is what tells a damaged file from
    // a good one.
    text = SwapNibbles(bytes.data(), bytes.size());
    size_t at = 0;
    std::string why;
    if (!IsXxiTableText(text, &at, &why)) {
      PrintError(shown + Format(": byte %zu: the decoded text is not an XXI table: ", at) + why);
      return kExitProblems;
    }
  } else {
    PrintError(shown +
               ": byte 0: neither a .wai table (it would begin with \"XI2\" and a zero "
               "byte) nor named .bgi");
    return kExitProblems;
  }
  return WriteText(text, out_path) ? kExitOk : kExitProblems;
}
