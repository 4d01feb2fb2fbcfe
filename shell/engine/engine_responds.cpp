#include "shell/engine/engine_responds.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "shell/engine/async_transfer.h"

namespace tindrel::engine {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct ProbeReply {
  CURL* handle;
  long status = 0;
};

// Decide on the status line and stop at the end of the final header block, so
// that the body is never read (nor waited for).
std::size_t on_header_line(char* line, std::size_t size, std::size_t count, void* context) {
  auto* reply = static_cast<ProbeReply*>(context);
  std::size_t length = size * count;
  bool blank = length <= 2 && length > 0 && (line[0] == '\r' || line[0] == '\n');
  if (!blank) return length;
  long status = 0;
  curl_easy_getinfo(reply->handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return length;  // an interim reply such as 100 Continue
  reply->status = status;
  return 0;
}

std::size_t refuse_body(char*, std::size_t, std::size_t, void*) { return 0; }

void initialise_curl_once() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

// C strings end at a NUL, and a line break would end the header line early;
// either would send something other than what the record says.
bool usable_in_request(const EngineConnection& connection) {
  if (connection.address.find('\0') != std::string::npos) return false;
  return connection.token.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

std::string probe_url(const std::string& address) {
  std::size_t end = address.find_last_not_of('/');
  std::string base = end == std::string::npos ? std::string() : address.substr(0, end + 1);
  return base + "/v1/operations";
}

asio::awaitable<bool> engine_responds(const EngineConnection& connection,
                                      std::chrono::milliseconds bound) {
  bound = std::min(bound, kProbeTimeLimit);
  if (bound <= std::chrono::milliseconds::zero()) co_return false;
  if (!usable_in_request(connection)) co_return false;
  initialise_curl_once();

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) co_return false;
  std::string authorization = "Authorization: Bearer " + connection.token;
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, authorization.c_str()));
  if (!headers) co_return false;

  std::string url = probe_url(connection.address);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  ProbeReply reply{handle};
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, refuse_body);

  // The transfer ends as a write error once the headers are in; the status
  // recorded before that is what counts.
  co_await perform_transfer(handle, bound);
  co_return reply.status >= 200 && reply.status <= 299;
}

}  // namespace tindrel::engine
