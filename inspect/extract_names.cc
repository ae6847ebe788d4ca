/*
 * Chooses the name an entry gets in the target folder and creates its file. A folded copy of each
 * candidate is looked up among the names handed out, then the system is asked to create the file,
 * and either one can send the search on to the next number. Names are walked by CP932 character,
 * since a second byte can look like an ASCII one.
 */
#include "inspect/extract_names.h"

#include "platform/temporary_file.h"
#include "platform/text_encoding.h"

namespace {

// The result serves only as a key for `taken`; the file keeps the letter case of its stored name.
std::string FoldCase(const std::string& name) {
  std::string folded = name;
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(folded[i]);
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b >= 'A' && b <= 'Z') {
      folded[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return folded;
}

// The position of the last '.' outside a double-byte character, or npos.
size_t LastDot(const std::string& name) {
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '.') {
      dot = i;
    }
  }
  return dot;
}

}  // namespace

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    // For example, 表 is 95 5C in CP932, and its second byte is no '\'.
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '\\' || b == '/' || b == ':' || b < 0x20 || b == 0x7F) {
      return false;
    }
  }
  return true;
}

bool CreateExtractedFile(const std::string& prefix, const std::string& name,
                         std::set<std::string>* taken, std::string* path,
                         platform::FileHandle* file) {
  const size_t dot = LastDot(name);
  // A leading dot ("..wav" aside) begins the name, not an extension.
  const bool has_ext = dot != std::string::npos && dot > 0;
  // The number goes before the last extension: "a.b.wav" becomes "a.b (2).wav".
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  // The bound only keeps a folder that answers "taken" to everything from
  // holding the command for ever.
  constexpr int kMostNumbers = 100000;
  for (int n = 1; n <= kMostNumbers; ++n) {
    const std::string candidate = n == 1 ? name : stem + " (" + std::to_string(n) + ")" + ext;
    // Asked before the system is, so that "A.wav" after "a.wav" is numbered even where both could
    // stand side by side.
    if (taken->count(FoldCase(candidate)) != 0) continue;
    *path = prefix + candidate;
    const platform::NewFileResult created = platform::CreateNewFile(path->c_str(), file);
    if (created == platform::NewFileResult::kNameTaken) continue;
    // Another failure would likely repeat for each number, so it ends the search.
    if (created != platform::NewFileResult::kCreated) return false;
    taken->insert(FoldCase(candidate));
    return true;
  }
  return false;
}
