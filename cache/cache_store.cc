#include "cache/cache_store.h"

#include "cache/folder_store.h"
#include "cache/http_store.h"

namespace cache {

bool IsHttpLocation(const std::string& location) { return platform::IsHttpUrl(location); }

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
    return std::unique_ptr<CCacheStore>(new CHttpStore(platform::WithLowerCaseScheme(location)));
  }
  return std::unique_ptr<CCacheStore>(new CFolderStore(location));
}

}  // namespace cache
