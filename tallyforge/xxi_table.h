#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One link record of a table: its values, and the count of its strings
// (which XXI never sets, so each is empty).
struct XxiLink {
  const int32_t* values;
  int32_t value_count;
  int32_t string_count;
};

// The table an XXI text describes. The counts are the numbers the text gave;
// the link records are held apart from them so that every record always has
// the same number of values and strings, whatever order the text gave the
// counts in: records made by NumofLink get the value and string counts last
// set above 0, and a later NumofDWORD or NumofString resizes every record.
struct XxiTable {
  int32_t version = -1;
  int32_t numof_link = 0;
  int32_t numof_dword = 0;
  int32_t numof_string = 0;

  // The link records: link_count of them (NumofLink when it was last set
  // above 0), each with value_count values and string_count strings. Strings
  // are always empty, so only their count is kept.
  int32_t link_count = 0;
  int32_t value_count = 0;
  int32_t string_count = 0;
  std::vector<int32_t> values;  // link by link: link_count * value_count

  // Keys in ascending unsigned byte order; a key that begins a longer key
  // comes before it.
  std::map<std::string, int32_t> pairs;

  void Reset() { *this = XxiTable(); }
  // Link record `link`, which must lie inside the records.
  XxiLink GetLink(int32_t link) const {
    return {values.data() + static_cast<size_t>(link) * static_cast<size_t>(value_count),
            value_count, string_count};
  }
  // Value `index` of link `link`; both must lie inside the records.
  int32_t& Value(int32_t link, int32_t index) {
    return values[static_cast<size_t>(link) * static_cast<size_t>(value_count) +
                  static_cast<size_t>(index)];
  }
  int32_t Value(int32_t link, int32_t index) const {
    return values[static_cast<size_t>(link) * static_cast<size_t>(value_count) +
                  static_cast<size_t>(index)];
  }
};
