// Feeds arbitrary text to the journal reader of a replacement set (the file
// a killed run leaves for the next one) and checks that a text it takes is
// exactly the text of the records it read: a journal is either whole and
// understood, or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/replacement_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::JournalRecord> records;
  if (!platform::ParseReplacementJournal(text, &records)) return 0;
  for (const platform::JournalRecord& record : records) {
    if (record.replacement.temporary.empty() || record.replacement.final_path.empty()) {
      std::abort();
    }
  }
  if (platform::ReplacementJournalText(records) != text) std::abort();
  return 0;
}
