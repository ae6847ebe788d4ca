#include <curl/curl.h>

#include <mutex>
#include <new>

#include "platform/http_client.h"

namespace platform {
namespace {

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  std::string* body = static_cast<std::string*>(user);
  try {
    body->append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;  // ends the transfer with a write error
  }
  return size * count;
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
  CURL* handle = nullptr;
  HttpTimeouts timeouts;

  ~State() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
  // Prepares the handle for a new request to `url`; false when there is
  // no handle.
  bool Begin(const std::string& url) {
    if (handle == nullptr) return false;
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timeouts.connect_milliseconds));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.request_milliseconds));
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    return true;
  }
  HttpOutcome Finish(int* status, std::string* error) {
    const CURLcode code = curl_easy_perform(handle);
    const HttpOutcome outcome = OutcomeOf(code);
    if (outcome == HttpOutcome::kAnswered) {
      long answered = 0;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answered);
      *status = static_cast<int>(answered);
    } else {
      // curl's own text for the code names no URL and no credentials.
      *error = curl_easy_strerror(code);
    }
    return outcome;
  }
};

HttpConnection::HttpConnection(const HttpTimeouts& timeouts) : state_(new State) {
  // curl_global_init is not thread-safe: the first connection does it once.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  state_->handle = curl_easy_init();
  state_->timeouts = timeouts;
}

HttpConnection::~HttpConnection() = default;

HttpOutcome HttpConnection::Get(const std::string& url, int* status, std::string* body,
                                std::string* error) {
  body->clear();
  if (!state_->Begin(url)) {
    *error = "no HTTP client";
    return HttpOutcome::kFailed;
  }
  curl_easy_setopt(state_->handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(state_->handle, CURLOPT_WRITEFUNCTION, &CollectBody);
  curl_easy_setopt(state_->handle, CURLOPT_WRITEDATA, body);
  return state_->Finish(status, error);
}

HttpOutcome HttpConnection::Put(const std::string& url, const void* data, size_t size, int* status,
                                std::string* error) {
  if (!state_->Begin(url)) {
    *error = "no HTTP client";
    return HttpOutcome::kFailed;
  }
  Upload upload = {static_cast<const char*>(data), size};
  curl_easy_setopt(state_->handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(state_->handle, CURLOPT_READFUNCTION, &SendBody);
  curl_easy_setopt(state_->handle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(state_->handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(state_->handle, CURLOPT_WRITEFUNCTION, &DropBody);
  // No "Expect: 100-continue" round trip before every small upload.
  struct curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(state_->handle, CURLOPT_HTTPHEADER, headers);
  const HttpOutcome outcome = state_->Finish(status, error);
  curl_slist_free_all(headers);
  return outcome;
}

}  // namespace platform
