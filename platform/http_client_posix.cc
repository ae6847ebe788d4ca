#include <curl/curl.h>

#include <mutex>
#include <new>

#include "platform/http_body.h"
#include "platform/http_client.h"
#include "platform/system_library_posix.h"

// The program does not link libcurl: it is loaded when the first connection
// is made, so that a run without an HTTP cache does not load it and the
// libraries it pulls in. <curl/curl.h> gives the types and constants only.
namespace platform {
namespace {

constexpr char kCurlLibrary[] = "libcurl.so.4";

// The libcurl functions the client calls.
struct CurlApi {
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL* handle) = nullptr;
  void (*easy_reset)(CURL* handle) = nullptr;
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*easy_perform)(CURL* handle) = nullptr;
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode code) = nullptr;
  curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
  void (*slist_free_all)(curl_slist* list) = nullptr;
};

struct LoadedCurl {
  CurlApi api;
  bool ready = false;
  std::string failure;  // why it is not ready
};

void LoadCurl(LoadedCurl* curl) {
  void* library = OpenSystemLibrary(kCurlLibrary, &curl->failure);
  if (library == nullptr) return;
  CurlApi& api = curl->api;
  std::string* failure = &curl->failure;
  if (!FindSystemFunction(library, kCurlLibrary, "curl_global_init", &api.global_init, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_init", &api.easy_init, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_cleanup", &api.easy_cleanup, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_reset", &api.easy_reset, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_setopt", &api.easy_setopt, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_perform", &api.easy_perform, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_getinfo", &api.easy_getinfo, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_easy_strerror", &api.easy_strerror,
                          failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_slist_append", &api.slist_append, failure) ||
      !FindSystemFunction(library, kCurlLibrary, "curl_slist_free_all", &api.slist_free_all,
                          failure)) {
    CloseSystemLibrary(library);
    return;
  }
  // curl_global_init is not thread-safe: it runs here, once, before the
  // first handle. The library stays loaded for the process's life.
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    curl->failure = std::string(kCurlLibrary) + " cannot be initialised";
    return;
  }
  curl->ready = true;
}

// libcurl, loaded by whichever thread makes the first connection.
const LoadedCurl& Curl() {
  static LoadedCurl curl;
  static std::once_flag loaded;
  std::call_once(loaded, [] { LoadCurl(&curl); });
  return curl;
}

// A GET's body, held up to its bound.
struct Download {
  std::string* body;
  uint64_t most_bytes;
  const CurlApi* curl;
  CURL* handle;
  bool cut = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  Download* download = static_cast<Download*>(user);
  // The length the answer announced, once its first bytes are here.
  uint64_t announced = kNoAnnouncedLength;
  curl_off_t length = -1;
  if (download->body->empty() &&
      download->curl->easy_getinfo(download->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
          CURLE_OK &&
      length >= 0) {
    announced = static_cast<uint64_t>(length);
  }
  switch (AppendWithinBound(download->body, data, size * count, download->most_bytes, announced)) {
    case BodyAppend::kAppended:
      return size * count;
    case BodyAppend::kPastBound:
      download->cut = true;
      return 0;  // ends the transfer: nothing more of it is held
    case BodyAppend::kNoMemory:
      break;
  }
  return 0;  // ends the transfer with a write error
}

// Discards an answer's body (a PUT's, or an error page).
size_t DropBody(char*, size_t size, size_t count, void*) { return size * count; }

struct Upload {
  const char* data;
  size_t left;
};

size_t SendBody(char* buffer, size_t size, size_t count, void* user) {
  Upload* upload = static_cast<Upload*>(user);
  size_t take = size * count < upload->left ? size * count : upload->left;
  for (size_t i = 0; i < take; ++i) buffer[i] = upload->data[i];
  upload->data += take;
  upload->left -= take;
  return take;
}

// Asked by libcurl while a transfer runs (about once a second when nothing
// moves): a cancelled connection ends it.
int CheckCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* cancelled = static_cast<const std::atomic<bool>*>(user);
  return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

HttpOutcome OutcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpOutcome::kAnswered;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpOutcome::kNotConnected;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpOutcome::kTimedOut;
    default:
      return HttpOutcome::kFailed;
  }
}

}  // namespace

// One curl easy handle, kept for the connection's life so that libcurl
// reuses its open connection for the next request.
struct HttpConnection::State {
  const CurlApi* curl = nullptr;  // null when libcurl is not there
  CURL* handle = nullptr;
  HttpTimeouts timeouts;
  const std::atomic<bool>* cancelled = nullptr;
  std::string failure;            // why there is no handle
  CURLcode last_code = CURLE_OK;  // the last request's

  ~State() {
    if (handle != nullptr) curl->easy_cleanup(handle);
  }
  // Prepares the handle for a new request to `url`; false, with *error
  // saying why, when there is no handle.
  bool Begin(const std::string& url, std::string* error) {
    if (handle == nullptr) {
      *error = failure;
      return false;
    }
    if (cancelled != nullptr && cancelled->load()) {
      *error = "cancelled";
      return false;
    }
    curl->easy_reset(handle);
    curl->easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                      static_cast<long>(timeouts.connect_milliseconds));
    curl->easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.request_milliseconds));
    curl->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl->easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    if (cancelled != nullptr) {
      curl->easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CheckCancelled);
      curl->easy_setopt(handle, CURLOPT_XFERINFODATA, cancelled);
      curl->easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    return true;
  }
  HttpOutcome Finish(int* status, std::string* error) {
    const CURLcode code = curl->easy_perform(handle);
    last_code = code;
    const HttpOutcome outcome = OutcomeOf(code);
    if (outcome == HttpOutcome::kAnswered) {
      long answered = 0;
      curl->easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answered);
      *status = static_cast<int>(answered);
    } else {
      // curl's own text for the code names no URL and no credentials.
      *error = curl->easy_strerror(code);
    }
    return outcome;
  }
};

HttpConnection::HttpConnection(const HttpTimeouts& timeouts, const std::atomic<bool>* cancelled)
    : state_(new State) {
  state_->timeouts = timeouts;
  state_->cancelled = cancelled;
  const LoadedCurl& loaded = Curl();
  if (!loaded.ready) {
    state_->failure = loaded.failure;
    return;
  }
  state_->curl = &loaded.api;
  state_->handle = loaded.api.easy_init();
  if (state_->handle == nullptr) state_->failure = "no HTTP client";
}

HttpConnection::~HttpConnection() = default;

HttpOutcome HttpConnection::Get(const std::string& url, int* status, std::string* body,
                                std::string* error, uint64_t most_body_bytes, bool* cut) {
  body->clear();
  if (cut != nullptr) *cut = false;
  if (!state_->Begin(url, error)) return HttpOutcome::kFailed;
  const CurlApi& curl = *state_->curl;
  Download download = {body, most_body_bytes, &curl, state_->handle};
  curl.easy_setopt(state_->handle, CURLOPT_HTTPGET, 1L);
  curl.easy_setopt(state_->handle, CURLOPT_WRITEFUNCTION, &CollectBody);
  curl.easy_setopt(state_->handle, CURLOPT_WRITEDATA, &download);
  // An answer that announces a longer body ends before any of it arrives;
  // one that does not is cut by CollectBody at the bound.
  if (most_body_bytes < static_cast<uint64_t>(INT64_MAX)) {
    curl.easy_setopt(state_->handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(most_body_bytes));
  }
  const HttpOutcome outcome = state_->Finish(status, error);
  if (state_->last_code == CURLE_FILESIZE_EXCEEDED) download.cut = true;
  if (!download.cut) return outcome;
  body->clear();
  body->shrink_to_fit();
  if (cut != nullptr) *cut = true;
  long answered = 0;
  curl.easy_getinfo(state_->handle, CURLINFO_RESPONSE_CODE, &answered);
  *status = static_cast<int>(answered);
  return HttpOutcome::kAnswered;
}

HttpOutcome HttpConnection::Put(const std::string& url, const void* data, size_t size, int* status,
                                std::string* error) {
  if (!state_->Begin(url, error)) return HttpOutcome::kFailed;
  const CurlApi& curl = *state_->curl;
  Upload upload = {static_cast<const char*>(data), size};
  curl.easy_setopt(state_->handle, CURLOPT_UPLOAD, 1L);
  curl.easy_setopt(state_->handle, CURLOPT_READFUNCTION, &SendBody);
  curl.easy_setopt(state_->handle, CURLOPT_READDATA, &upload);
  curl.easy_setopt(state_->handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl.easy_setopt(state_->handle, CURLOPT_WRITEFUNCTION, &DropBody);
  // No "Expect: 100-continue" round trip before every small upload.
  struct curl_slist* headers = curl.slist_append(nullptr, "Expect:");
  curl.easy_setopt(state_->handle, CURLOPT_HTTPHEADER, headers);
  const HttpOutcome outcome = state_->Finish(status, error);
  curl.slist_free_all(headers);
  return outcome;
}

}  // namespace platform
