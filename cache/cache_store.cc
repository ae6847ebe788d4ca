#include "cache/cache_store.h"

#include "cache/folder_store.h"
#include "cache/http_store.h"

namespace cache {

bool IsHttpLocation(const std::string& location) { return platform::IsHttpUrl(location); }

std::unique_ptr<CCacheStore> OpenCacheStore(const std::string& location, std::string* why,
                                            std::string* notice) {
  if (notice != nullptr) notice->clear();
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
    if (notice != nullptr && platform::SendsCredentialsInTheClear(parts)) {
      *notice = "sonbinder: cache " + platform::RedactUrl(location) +
                ": the user name and password go unencrypted over plain http; "
                "use an https:// URL to keep them private\n";
    }
    return std::unique_ptr<CCacheStore>(new CHttpStore(platform::WithLowerCaseScheme(location)));
  }
  return std::unique_ptr<CCacheStore>(new CFolderStore(location));
}

}  // namespace cache
