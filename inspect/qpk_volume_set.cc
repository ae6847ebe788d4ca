/*
 * Finds the volumes that belong together, reads them and checks them against one another. The
 * letter before the extension yields the siblings' paths, each file that opens goes through
 * ReadQpkVolume, and SetChecker then compares volume numbers and link maps and writes link numbers
 * into the entries. One link map, the first that is not empty, speaks for the whole set. Problems
 * go to the caller's list without stopping the work, except when the given file cannot be opened.
 */
#include "inspect/qpk_volume_set.h"

#include <map>
#include <utility>

#include "inspect/display_text.h"
#include "little_endian.h"
#include "packwright/qpk_layout.h"
#include "platform/text_encoding.h"

namespace {

// The letter of volume `volume` in the case of `like`.
char LetterOf(int32_t volume, char like) {
  // Expects 1 to 26: volume 3 gives 'C', or 'c' when `like` is a small letter.
  return static_cast<char>((like >= 'a' && like <= 'z' ? 'a' : 'A') + volume - 1);
}

bool EndsWithQpk(const std::string& path) {
  // Five bytes guarantee a character before the extension, so callers may index size() - 5.
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext == ".qpk";
}

// True means only that the file opened. A volume whose reading broke off still joins the set, with
// its problems listed, and is known later by its empty `entries`.
bool OpenVolume(const std::string& path, QpkVolumeFile* volume, std::vector<std::string>* problems,
                bool report_missing) {
  volume->path = path;
  volume->display = DisplayText(path);
  volume->name_volume = VolumeNumberOfName(path);
  auto file = std::make_unique<FileByteSource>();
  if (!file->Open(path.c_str())) {
    if (report_missing) {
      problems->push_back(volume->display +
                          ": cannot be opened: " + DisplayText(platform::LastSystemErrorText()));
    }
    return false;
  }
  // Must come before ReadQpkVolume, which reads through the source; from here on the volume owns
  // it.
  volume->source = std::move(file);
  ReadQpkVolume(volume, problems);
  return true;
}

class SetChecker {
 public:
  SetChecker(QpkVolumeSet* set, std::vector<std::string>* problems)
      : set_(*set), problems_(*problems) {}
  void Check();

 private:
  void Problem(const QpkVolumeFile& v, uint64_t offset, const std::string& text) {
    problems_.push_back(v.display + ": byte " + std::to_string(offset) + ": " + text);
  }
  void CheckNames();
  // The volume whose link map stands for the set: the first that has one.
  const QpkVolumeFile* Reference();
  void CheckMapsAgree(const QpkVolumeFile& reference);
  void AssignLinks(const QpkVolumeFile& reference);

  QpkVolumeSet& set_;
  std::vector<std::string>& problems_;
};

void SetChecker::CheckNames() {
  for (const QpkVolumeFile& v : set_.volumes) {
    // A number of 0 is unknown and is not compared. The footer fills the last 16 bytes with the
    // volume number at its byte 8, hence file_size - 8.
    if (v.volume != 0 && v.name_volume != 0 && v.volume != v.name_volume) {
      Problem(v, v.file_size - 8,
              Format("the footer says volume %d (%c), the file name says %c", v.volume,
                     LetterOf(v.volume, 'A'), LetterOf(v.name_volume, 'A')));
    }
  }
  // Takes each pair once and reports it at the later volume, so three files with one number give
  // three problems.
  for (size_t i = 0; i < set_.volumes.size(); ++i) {
    for (size_t j = i + 1; j < set_.volumes.size(); ++j) {
      const QpkVolumeFile& a = set_.volumes[i];
      const QpkVolumeFile& b = set_.volumes[j];
      if (a.volume != 0 && a.volume == b.volume) {
        Problem(b, b.file_size - 8,
                Format("the footer says volume %d, as that of %s", b.volume, a.display.c_str()));
      }
    }
  }
}

const QpkVolumeFile* SetChecker::Reference() {
  for (const QpkVolumeFile& v : set_.volumes) {
    if (!v.link_map.empty()) return &v;
  }
  return nullptr;
}

void SetChecker::CheckMapsAgree(const QpkVolumeFile& reference) {
  for (const QpkVolumeFile& v : set_.volumes) {
    // The reference is recognised by its address, so it must be an element of the set and not a
    // copy.
    if (&v == &reference || v.entries.empty()) continue;
    if (v.link_map.size() != reference.link_map.size()) {
      Problem(v, v.link_map_offset,
              Format("the link map takes %zu bytes, in %s %zu", v.link_map.size(),
                     reference.display.c_str(), reference.link_map.size()));
      continue;
    }
    for (size_t i = 0; i < v.link_map.size(); ++i) {
      // Only the first difference is reported for a volume. Records are three bytes long: a
      // difference at byte 7 belongs to link 7 / 3 + 1 = 3.
      if (v.link_map[i] != reference.link_map[i]) {
        Problem(v, v.link_map_offset + i,
                Format("the link map differs from that of %s (the record of link %zu)",
                       reference.display.c_str(), i / 3 + 1));
        break;
      }
    }
  }
}

// Record i describes link i + 1: one byte of volume number, then two of entry number, low byte
// first. The bytes 02 05 00 name entry 5 of volume 2.
void SetChecker::AssignLinks(const QpkVolumeFile& r) {
  const std::vector<unsigned char>& map = r.link_map;
  const size_t records = map.size() / 3;
  // (volume, index) -> the first link number that names it.
  std::map<std::pair<int32_t, int32_t>, int32_t> named;
  int32_t highest = 0;
  for (size_t i = 0; i < records; ++i) {
    const int32_t link = static_cast<int32_t>(i + 1);
    const int32_t volume = map[3 * i];
    const int32_t index = ReadLe16(&map[3 * i + 1]);
    const uint64_t at = r.link_map_offset + 3 * i;
    // A zero record is an unused link number and must not raise `highest`. A malformed record does
    // raise it, because its number is taken.
    if (volume == 0 && index == 0) continue;
    highest = link;
    if (volume == 0 || volume > qpk::kVolumeCount || index == 0) {
      Problem(r, at,
              Format("the record of link %d is volume %d, entry %d: not a volume 1 to 26 "
                     "and an entry from 1",
                     link, volume, index));
      continue;
    }
    QpkVolumeFile* holder = set_.FindVolume(volume);
    if (holder == nullptr) {
      Problem(r, at,
              Format("link %d is in volume %c (%s%c.qpk), which is missing", link,
                     LetterOf(volume, 'A'), DisplayText(set_.base).c_str(), LetterOf(volume, 'A')));
      continue;
    }
    // A volume whose entries cannot be read has been reported already.
    if (holder->entries.empty()) continue;
    if (index > static_cast<int32_t>(holder->entries.size())) {
      Problem(r, at,
              Format("link %d names entry %d of %s, which holds %zu", link, index,
                     holder->display.c_str(), holder->entries.size()));
      continue;
    }
    // emplace leaves an existing key alone, so taken.first still holds the earlier link. The entry
    // keeps that one, and the later link is only reported.
    auto taken = named.emplace(std::make_pair(volume, index), link);
    if (!taken.second) {
      Problem(r, at,
              Format("links %d and %d both name entry %d of %s", taken.first->second, link, index,
                     holder->display.c_str()));
      continue;
    }
    holder->entries[index - 1].link = link;
  }
  set_.highest_link = highest;
  // Only bytes too few for a record are left: a map of 256 bytes holds 85 records in 255 bytes and
  // leaves one. Zero fill before that has passed above as unused records.
  size_t nonzero = 3 * records;
  for (; nonzero < map.size() && map[nonzero] == 0; ++nonzero) {
  }
  if (nonzero < map.size())
    Problem(r, r.link_map_offset + nonzero, "the link map's fill is not zero");
  if (highest == 0) {
    Problem(r, r.link_map_offset, "the link map names no entry");
  } else if (qpk::LinkMapSize(static_cast<uint64_t>(highest)) != map.size()) {
    Problem(
        r, r.link_map_offset,
        Format("the link map takes %zu bytes, but its highest link number %d needs %llu",
               map.size(), highest,
               static_cast<unsigned long long>(qpk::LinkMapSize(static_cast<uint64_t>(highest)))));
  }
  // Has to follow the loop over the records, which sets the links. Link numbers start at 1, so 0
  // marks an entry that no record claimed.
  for (const QpkVolumeFile& v : set_.volumes) {
    for (const QpkStoredEntry& e : v.entries) {
      if (e.link == 0 && v.volume != 0) {
        Problem(v, e.offset,
                Format("entry %d (%s) is named by no link number", e.index,
                       DisplayText(e.name).c_str()));
      }
    }
  }
}

// The names need no link map and are checked first; without a reference map the other checks have
// nothing to go by.
void SetChecker::Check() {
  CheckNames();
  const QpkVolumeFile* reference = Reference();
  if (reference == nullptr) return;
  CheckMapsAgree(*reference);
  AssignLinks(*reference);
}

}  // namespace

// The footer's number outweighs the name: a file with letter B whose footer says 3 is found as 3,
// not as 2. Among duplicates the first wins. The pointer leads into `volumes` and is good only
// until that vector changes.
QpkVolumeFile* QpkVolumeSet::FindVolume(int32_t volume) {
  for (QpkVolumeFile& v : volumes) {
    if (v.volume == volume || (v.volume == 0 && v.name_volume == volume)) return &v;
  }
  return nullptr;
}

int32_t VolumeNumberOfName(const std::string& path) {
  if (!EndsWithQpk(path)) return 0;
  const char letter = path[path.size() - 5];
  // The letter must be a character of its own, not a double-byte trail byte.
  for (size_t i = 0; i + 5 < path.size(); ++i) {
    // A CP932 trail byte can look like a letter: in 83 41 the 41 is 'A' by itself but half of a
    // character here. Only a walk from the start tells them apart, so leads are stepped over in
    // pairs, and a lead right before the letter's place gives 0.
    if (platform::IsCp932LeadByte(static_cast<unsigned char>(path[i]))) {
      if (i + 1 == path.size() - 5) return 0;
      ++i;
    }
  }
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return 0;
}

bool OpenQpkVolumeSet(const std::string& path, QpkVolumeSet* set,
                      std::vector<std::string>* problems) {
  set->volumes.clear();
  set->highest_link = 0;
  const int32_t given = VolumeNumberOfName(path);
  // Without a volume letter there are no siblings to look for, and the file is checked as a set of
  // one.
  if (given == 0) {
    set->base.clear();
    set->volumes.emplace_back();
    if (!OpenVolume(path, &set->volumes.back(), problems, true)) return false;
  } else {
    set->base = path.substr(0, path.size() - 5);
    const char like = path[path.size() - 5];
    const std::string ext = path.substr(path.size() - 4);
    // Siblings copy the letter case and extension of the given path: "dataB.QPK" leads to
    // "dataA.QPK", "dataC.QPK" and so on. Counting upwards keeps `volumes` in letter order.
    for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
      const std::string sibling = v == given ? path : set->base + LetterOf(v, like) + ext;
      QpkVolumeFile volume;
      // An absent sibling is not reported here, as a set need not use each letter; AssignLinks
      // reports it if a link names it.
      if (OpenVolume(sibling, &volume, problems, v == given)) {
        set->volumes.push_back(std::move(volume));
      } else if (v == given) {
        return false;
      }
    }
  }
  CheckQpkVolumeSet(set, problems);
  return true;
}

// Expects the volumes as ReadQpkVolume left them, since links are written into the entries but not
// cleared beforehand.
void CheckQpkVolumeSet(QpkVolumeSet* set, std::vector<std::string>* problems) {
  SetChecker(set, problems).Check();
}
