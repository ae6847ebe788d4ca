#include "cache/folder_store.h"

#include <new>

#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/temporary_file.h"

namespace cache {
namespace {

const char kTopFolder[] = "sonbinder-v1";
const char kHexDigits[] = "0123456789abcdef";

bool IsLowerHex(const std::string& text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "<entry name>.<eight letters and digits>.tmp", as ReplaceFileContents
// names the file it writes before renaming it into an entry's place.
bool IsEntryTemporaryName(const std::string& name, const std::string& shard_name) {
  constexpr size_t kEntry = 64;
  constexpr size_t kLetters = 8;
  if (name.size() != kEntry + 1 + kLetters + 4) return false;
  const std::string entry = name.substr(0, kEntry);
  if (!IsLowerHex(entry) || entry.compare(0, 2, shard_name) != 0) return false;
  if (name[kEntry] != '.' || name.compare(kEntry + 1 + kLetters, 4, ".tmp") != 0) return false;
  for (size_t i = kEntry + 1; i < kEntry + 1 + kLetters; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Reads the whole file `path`, of at most `most_bytes`. kMissing when no
// file of that name can be opened and the folder does not say otherwise.
FetchResult ReadWhole(const std::string& path, uint64_t most_bytes, std::string* data,
                      std::string* why) {
  platform::FileFacts facts;
  platform::FileHandle file = platform::OpenFileForRead(path.c_str(), &facts);
  if (file == platform::kInvalidFile) return FetchResult::kMissing;
  if (facts.size > most_bytes) {
    platform::CloseFile(file);
    data->clear();
    return FetchResult::kOversized;
  }
  FetchResult result = FetchResult::kFound;
  try {
    data->resize(static_cast<size_t>(facts.size));
    uint32_t done = 0;
    if (facts.size > 0x7FFFFFFF ||
        !platform::ReadFile(file, &(*data)[0], static_cast<uint32_t>(facts.size), &done)) {
      *why = "cannot read " + platform::RedactUrl(path) + ": " + platform::LastSystemErrorText();
      result = FetchResult::kFailed;
    } else {
      data->resize(done);
    }
  } catch (const std::bad_alloc&) {
    *why = "out of memory reading " + path;
    result = FetchResult::kFailed;
  }
  platform::CloseFile(file);
  return result;
}

}  // namespace

CFolderStore::CFolderStore(const std::string& folder) : location_(folder), folder_(folder) {
  if (folder_.empty() || (folder_.back() != '/' && folder_.back() != '\\')) folder_ += '/';
}

std::string CFolderStore::Describe() const { return platform::RedactUrl(location_); }

std::string CFolderStore::PathOf(const CacheKey& key) const { return folder_ + EntryPathOf(key); }

FetchResult CFolderStore::Fetch(const CacheKey& key, std::string* entry, std::string* why) {
  const std::string path = PathOf(key);
  const FetchResult result = ReadWhole(path, MostEntrySizeOf(key), entry, why);
  if (result == FetchResult::kMissing && !platform::IsFolder(folder_.c_str())) {
    *why = "the folder " + platform::RedactUrl(folder_) + " cannot be reached";
    return FetchResult::kFailed;
  }
  // Marks the entry used; a share that does not let us is no fault.
  if (result == FetchResult::kFound) {
    platform::SetPathWriteTime(path.c_str(), platform::NowAsFileTime());
  }
  return result;
}

bool CFolderStore::Store(const CacheKey& key, const std::string& entry, std::string* why) {
  const std::string hex = key.Hex();
  const std::string top = folder_ + kTopFolder;
  const std::string shard = top + "/" + hex.substr(0, 2);
  platform::MakeFolder(top.c_str());
  platform::MakeFolder(shard.c_str());
  const std::string path = shard + "/" + hex;
  // Windows refuses to rename over a file that a reader on this or another
  // machine holds open at that moment; readers hold an entry only while they
  // read it, and the rename waits for such a brief hold (platform::RenameFile).
  const platform::ReplaceResult result = platform::ReplaceFileContents(
      path.c_str(), entry.data(), static_cast<uint32_t>(entry.size()));
  if (result == platform::ReplaceResult::kReplaced) return true;
  const std::string system = platform::LastSystemErrorText();
  switch (result) {
    case platform::ReplaceResult::kNotCreated:
      *why = "cannot create a file in " + platform::RedactUrl(shard);
      break;
    case platform::ReplaceResult::kWriteFailed:
      *why = "cannot write " + platform::RedactUrl(path);
      break;
    default:
      *why = "cannot rename an entry into " + platform::RedactUrl(path);
      break;
  }
  if (!system.empty()) *why += ": " + system;
  return false;
}

std::vector<CFolderStore::FoundFile> CFolderStore::ListFiles() const {
  std::vector<FoundFile> found;
  const std::string top = folder_ + kTopFolder;
  if (platform::IsLink(top.c_str())) return found;
  for (int i = 0; i < 256; ++i) {
    const std::string shard_name = {kHexDigits[i >> 4], kHexDigits[i & 15]};
    const std::string shard = top + "/" + shard_name + "/";
    if (platform::IsLink((top + "/" + shard_name).c_str())) continue;
    const platform::FolderListing listing = platform::ListFolder((shard + "*").c_str());
    for (const std::string& name : listing.names) {
      FoundFile file;
      file.path = shard + name;
      file.name = name;
      platform::FileFacts facts;
      if (platform::GetReadableFileFacts(file.path.c_str(), &facts)) {
        file.size = facts.size;
        file.write_time = facts.write_time;
      }
      file.named_as_entry =
          name.size() == 64 && IsLowerHex(name) && name.compare(0, 2, shard_name) == 0;
      file.named_as_temporary = IsEntryTemporaryName(name, shard_name);
      found.push_back(file);
    }
  }
  return found;
}

}  // namespace cache
