#include "cache/cache_store.h"

#include "cache/folder_store.h"
#include "cache/http_store.h"

namespace cache {

bool IsHttpLocation(const std::string& location) {
  return location.compare(0, 7, "http://") == 0 || location.compare(0, 8, "https://") == 0;
}

std::unique_ptr<CCacheStore> OpenCacheStore(const std::string& location, std::string* why) {
  if (location.empty()) {
    *why = "no location";
    return nullptr;
  }
  if (IsHttpLocation(location)) {
    platform::UrlParts parts;
    if (!platform::SplitUrl(location, &parts)) {
      *why = "not a usable URL: " + platform::RedactUrl(location);
      return nullptr;
    }
    return std::unique_ptr<CCacheStore>(new CHttpStore(location));
  }
  return std::unique_ptr<CCacheStore>(new CFolderStore(location));
}

}  // namespace cache
