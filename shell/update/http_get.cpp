#include "shell/update/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <new>

#include "shell/config/url.h"

namespace tindrel::update {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Receiving {
  CURL* handle;
  HttpReply* reply;
  const ChunkProgress* progress;
  std::uint64_t limit;
  bool sized = false;
  bool too_large = false;
};

// Returning less than the chunk's length makes curl stop the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* context) {
  auto* receiving = static_cast<Receiving*>(context);
  const std::size_t length = size * count;
  std::optional<std::uint64_t> total;
  curl_off_t announced = -1;
  if (curl_easy_getinfo(receiving->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
          CURLE_OK &&
      announced >= 0) {
    total = static_cast<std::uint64_t>(announced);
  }
  // The announced length is believed only up to the limit: a server that
  // announces more is refused before anything is reserved for it.
  if (!receiving->sized) {
    receiving->sized = true;
    if (total && *total > receiving->limit) {
      receiving->too_large = true;
      return 0;
    }
    // One allocation for the whole body, of the announced size or else of the
    // limit: the system hands out its pages only as the body fills them, and
    // no copy of what came so far is made as it grows (doubling into an
    // unannounced body would hold twice the limit at the last step).
    try {
      receiving->reply->body.reserve(total ? *total : receiving->limit);
    } catch (const std::bad_alloc&) {
      // Then the body grows as it comes.
    }
  }
  // A body without a length, or longer than it said, is stopped as it streams.
  if (length > receiving->limit - receiving->reply->body.size()) {
    receiving->too_large = true;
    return 0;
  }
  receiving->reply->body.append(data, length);
  if (*receiving->progress) (*receiving->progress)(length, total);
  return length;
}

void initialise_curl_once() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

std::string request_failure(const std::string& url, std::string_view reason) {
  return "error sending request for url (" + url + "): " + std::string(reason);
}

}  // namespace

std::optional<std::string> reserved_invalid_host(const std::string& url) {
  Result<Url> parsed = parse_url(url);
  if (!parsed) return std::nullopt;
  std::string host = parsed->host;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "Example.INVALID." is compared as "example.invalid" and matches; "notinvalid" does not,
  // because the suffix includes the dot.
  if (host.ends_with('.')) host.pop_back();
  if (host != "invalid" && !host.ends_with(".invalid")) return std::nullopt;
  return parsed->host;
}

std::string body_too_large(const std::string& url, std::uint64_t limit) {
  return "The response from " + url + " is larger than " + std::to_string(limit) +
         " bytes, the most the updater takes.";
}

std::string user_agent() { return "tindrel-desktop-updater/" TINDREL_UPDATER_VERSION; }

Result<HttpReply> http_get(const HttpRequest& request, const ChunkProgress& progress) {
  if (std::optional<std::string> host = reserved_invalid_host(request.url)) {
    return fail(request_failure(request.url, "Could not resolve host: " + *host));
  }
  initialise_curl_once();
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return fail(request_failure(request.url, "could not set up the HTTP client"));
  CURL* curl = handle.get();

  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  const std::string agent = user_agent();
  char error_text[CURL_ERROR_SIZE] = "";
  HttpReply reply;
  Receiving receiving{curl, &reply, &progress, request.body_limit};

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  const char* protocols = request.trust.allow_plain_http ? "http,https" : "https";
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiving);
  curl_blob roots{const_cast<char*>(request.trust.ca_roots_pem.data()),
                  request.trust.ca_roots_pem.size(), CURL_BLOB_NOCOPY};
  if (!request.trust.ca_roots_pem.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &roots);
  if (request.trust.accept_invalid_certs) curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  if (request.trust.accept_invalid_hostnames) curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  // Counted as a transport failure: nothing of such a body is kept or read.
  if (receiving.too_large) return fail(body_too_large(request.url, request.body_limit));
  if (code != CURLE_OK) {
    std::string reason = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    if (reply.status == 0) return fail(request_failure(request.url, reason));
    reply.body_error = "error decoding response body: " + reason;
  }
  return reply;
}

}  // namespace tindrel::update
