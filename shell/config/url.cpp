#include "shell/config/url.h"

#include <curl/curl.h>

#include <memory>

namespace tindrel {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

std::optional<std::string> part(CURLU* handle, CURLUPart which) {
  CurlText value;
  if (curl_url_get(handle, which, &value.text, 0) != CURLUE_OK || value.text == nullptr) {
    return std::nullopt;
  }
  return std::string(value.text);
}

}  // namespace

Result<Url> parse_url(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return fail("Could not parse the URL \"" + std::string(text) + "\": it holds a NUL character");
  }
  UrlHandle handle(curl_url());
  if (!handle) return fail("Could not parse the URL \"" + std::string(text) + "\": out of memory");
  // Only absolute URLs with a scheme count; curl would otherwise guess "http://".
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(),
                                CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) {
    return fail("Could not parse the URL \"" + std::string(text) +
                "\": " + curl_url_strerror(code));
  }
  Url url;
  url.text = part(handle.get(), CURLUPART_URL).value_or("");
  url.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
  url.host = part(handle.get(), CURLUPART_HOST).value_or("");
  url.port = part(handle.get(), CURLUPART_PORT);
  url.path = part(handle.get(), CURLUPART_PATH).value_or("/");
  url.zone_id = part(handle.get(), CURLUPART_ZONEID);
  return url;
}

}  // namespace tindrel
