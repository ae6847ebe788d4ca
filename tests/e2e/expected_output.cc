/*
 * Builds in memory the bytes a run is expected to leave on disk, so a test can compare them with
 * the real files. Each builder takes a list of stored or encoded files and returns strings made
 * from the same little-endian and padding helpers. The volume builder also reads the sources'
 * contents and write times when it is called, so those files must still be as the run saw them.
 * The table builders work from the list alone and share the highest link number as their size.
 */
#include "tests/e2e/expected_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "printf_format.h"
#include "testing/test_support.h"

namespace e2e {

namespace {

std::string Le16(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// A sector number: 16 low bits, then bits 16 to 23.
std::string Sector(uint64_t byte_offset) {
  // Offsets must be multiples of 256, since the division drops any remainder. Byte offset
  // 0x12345600 is sector 0x123456, stored as 56 34 12.
  uint32_t s = static_cast<uint32_t>(byte_offset / 256);
  return Le16(s & 0xFFFF) + std::string(1, static_cast<char>((s >> 16) & 0xFF));
}
// 0 stays 0 and an exact multiple is unchanged; with m = 256, 257 becomes 512.
uint64_t RoundUp(uint64_t x, uint64_t m) { return (x + m - 1) / m * m; }
void PadTo(std::string* s, size_t size) { s->resize(size, '\0'); }

// An empty list gives 0, which leaves the link map empty and the tables with link 0 alone.
int32_t Highest(const std::vector<StoredFile>& files) {
  int32_t h = 0;
  for (const StoredFile& f : files) h = std::max(h, f.link);
  return h;
}

std::string Format(const char* format, ...) SONBINDER_PRINTF(1, 2);
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

}  // namespace

uint64_t FileTime(const std::string& system_path) {
  return test_support::ModificationFileTime(system_path);
}

std::map<std::string, std::string> ExpectedVolumes(const std::string& base_name,
                                                   const std::vector<StoredFile>& files) {
  const int32_t h = Highest(files);
  // The ordered map walks volumes by number, while each vector keeps registration order, which
  // decides the index stored in the link map.
  std::map<int, std::vector<const StoredFile*>> volumes;
  for (const StoredFile& f : files) volumes[f.volume].push_back(&f);

  // The link map: the same bytes in every volume.
  std::string map(3 * static_cast<size_t>(h), '\0');
  for (const auto& v : volumes) {
    for (size_t k = 0; k < v.second.size(); ++k) {
      // Links count from 1 here: link 5 takes bytes 12 to 14, its volume and then its one-based
      // position in that volume. Links without a file stay zero.
      size_t at = 3 * static_cast<size_t>(v.second[k]->link - 1);
      map[at] = static_cast<char>(v.first);
      std::string index = Le16(static_cast<uint32_t>(k + 1));
      map[at + 1] = index[0];
      map[at + 2] = index[1];
    }
  }
  PadTo(&map, RoundUp(map.size(), 256));

  std::map<std::string, std::string> out;
  for (const auto& v : volumes) {
    const size_t n = v.second.size();
    // One pointer for the map, one per file and one for the end of the entries: 84 files need 3 *
    // 86 = 258 bytes, so 512.
    const uint64_t p = RoundUp(3 * (n + 2), 256);
    std::string entries;
    std::string pointers = Sector(p);
    for (const StoredFile* f : v.second) {
      // Taken before the entry is appended, so the current length of the entries is this file's
      // start.
      pointers += Sector(p + map.size() + entries.size());
      std::string data = test_support::ReadWholeFile(f->system_path);
      // The extra byte keeps at least one NUL after the name: 15 bytes give a header of 32, 16
      // bytes give 48.
      uint64_t header = 16 + RoundUp(f->name.size() + 1, 16);
      uint64_t time = FileTime(f->system_path);
      std::string entry =
          Le32(static_cast<uint32_t>(header)) + Le32(static_cast<uint32_t>(data.size())) +
          Le32(static_cast<uint32_t>(time)) + Le32(static_cast<uint32_t>(time >> 32)) + f->name;
      PadTo(&entry, header);
      entry += data;
      PadTo(&entry, RoundUp(entry.size(), 256));
      entries += entry;
    }
    pointers += Sector(p + map.size() + entries.size());
    PadTo(&pointers, p);
    std::string footer = "NL" + Le16(1) + Le32(16) + std::string(1, static_cast<char>(v.first)) +
                         Le16(static_cast<uint32_t>(n)) + std::string(5, '\0');
    out[base_name + static_cast<char>('A' + v.first - 1) + ".qpk"] =
        pointers + map + entries + footer;
  }
  return out;
}

std::string ExpectedWai(const std::vector<StoredFile>& files) {
  const int32_t h = Highest(files);
  std::map<int32_t, const StoredFile*> by_link;
  for (const StoredFile& f : files) by_link[f.link] = &f;
  // Length 4 takes in the literal's own NUL.
  std::string out = std::string("XI2", 4) + Le32(1) + Le32(static_cast<uint32_t>(h + 1)) + Le32(3) +
                    Le32(0) + Le32(1);
  // Link 0 gets a record too, hence the h + 1 in the header.
  for (int32_t link = 0; link <= h; ++link) {
    auto found = by_link.find(link);
    if (found == by_link.end()) {
      out += Le32(0xFFFFFFFFu) + Le32(0) + Le32(0);
    } else {
      out += Le32(1) + Le32(0) + Le32(static_cast<uint32_t>(found->second->category));
    }
  }
  // The one pair of the header: "バージョン" = 1.
  out += std::string("\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93", 10) + '\0' + Le32(1);
  return out;
}

std::string ExpectedBgi(const std::vector<StoredFile>& files) {
  std::string text =
      "Version=  1\r\n\r\ndata DWORD{\r\n\t\"\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\"=  1\r\n}"
      "\r\nNumofLink  = " +
      std::to_string(Highest(files) + 1) +
      "\r\nNumofDWORD = 256\r\nNumofString=   0\r\nDefaultDWORD[0] =  -1\r\n\r\nDWORD{\r\n";
  for (const StoredFile& f : files) {
    text += Format("%10d,%10d,%10d,%10d,-1\r\n", f.link, f.play_count, f.loop_start, f.loop_end);
  }
  text += "}";
  for (char& c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    // Swaps the halves of each byte, so '1' (0x31) becomes 0x13; a second swap restores the text.
    c = static_cast<char>(((b & 0x0F) << 4) | (b >> 4));
  }
  return text;
}

std::string ExpectedTimetableRecords(std::vector<EncodedFile> files) {
  std::sort(files.begin(), files.end(), [](const EncodedFile& a, const EncodedFile& b) {
    return std::lexicographical_compare(a.wav_name.begin(), a.wav_name.end(), b.wav_name.begin(),
                                        b.wav_name.end(), [](char x, char y) {
                                          // CP932 lead bytes are above 0x7F and would sort before
                                          // ASCII where char is signed.
                                          return static_cast<unsigned char>(x) <
                                                 static_cast<unsigned char>(y);
                                        });
  });
  std::string out;
  for (const EncodedFile& f : files) {
    // Adding '\0' as a char keeps the terminator, so a nine-byte name makes a record of 9 + 1 + 12
    // = 22 bytes.
    out += f.wav_name + '\0' + Le32(static_cast<uint32_t>(f.write_time)) +
           Le32(static_cast<uint32_t>(f.write_time >> 32)) + Le32(static_cast<uint32_t>(f.ratio));
  }
  return out;
}

}  // namespace e2e
