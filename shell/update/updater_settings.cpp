#include "shell/update/updater_settings.h"

#include <nlohmann/json.hpp>

namespace tindrel {
namespace {

using nlohmann::json;

Result<json> parse_object(std::string_view section) {
  json value;
  try {
    value = json::parse(section);
  } catch (const json::exception& error) {  // a number too large to hold is not a parse_error
    return fail(std::string("The updater settings are not valid JSON: ") + error.what());
  }
  if (!value.is_object()) return fail("The updater settings must be a JSON object.");
  // Since `flag` reads an absent member as false, a misspelt flag would go unnoticed without this
  // check.
  for (const auto& [name, member] : value.items()) {
    if (name != "endpoints" && name != "pubkey" && name != "dangerousInsecureTransportProtocol" &&
        name != "dangerousAcceptInvalidCerts" && name != "dangerousAcceptInvalidHostnames") {
      return fail("The updater settings have an unknown member `" + name + "`.");
    }
  }
  return value;
}

Result<std::vector<Url>> parse_endpoints(const json& settings) {
  auto found = settings.find("endpoints");
  // An empty list is allowed: the update task then fails on its own, and the app runs on.
  if (found == settings.end() || !found->is_array()) {
    return fail("The updater settings need `endpoints`, a list of URLs.");
  }
  std::vector<Url> endpoints;
  for (const json& endpoint : *found) {
    if (!endpoint.is_string()) return fail("Each updater endpoint must be a URL text.");
    Result<Url> url = parse_url(endpoint.get<std::string>());
    if (!url) return fail_with("Invalid updater endpoint", url.error());
    endpoints.push_back(std::move(url).value());
  }
  return endpoints;
}

// Absent means false.
Result<bool> flag(const json& settings, const std::string& name) {
  auto found = settings.find(name);
  if (found == settings.end()) return false;
  // Nothing is converted: 1, "true" and null all fail.
  if (!found->is_boolean())
    return fail("The updater setting `" + name + "` must be true or false.");
  return found->get<bool>();
}

}  // namespace

Result<UpdaterSettings> parse_updater_settings(std::string_view section) {
  Result<json> settings = parse_object(section);
  if (!settings) return settings.error();

  Result<std::vector<Url>> endpoints = parse_endpoints(*settings);
  if (!endpoints) return endpoints.error();

  // An iterator into `settings`, read again at the return, so the JSON value must stay alive and
  // unchanged until then.
  auto pubkey = settings->find("pubkey");
  // Only the type is checked, so an empty text passes here.
  if (pubkey == settings->end() || !pubkey->is_string()) {
    return fail("The updater settings need `pubkey`, a text.");
  }

  Result<bool> insecure_allowed = flag(*settings, "dangerousInsecureTransportProtocol");
  if (!insecure_allowed) return insecure_allowed.error();
  Result<bool> invalid_certs = flag(*settings, "dangerousAcceptInvalidCerts");
  if (!invalid_certs) return invalid_certs.error();
  Result<bool> invalid_hostnames = flag(*settings, "dangerousAcceptInvalidHostnames");
  if (!invalid_hostnames) return invalid_hostnames.error();
  if (!*insecure_allowed) {
    // Later endpoints are held to this as well, because they are asked when earlier ones fail.
    for (const Url& endpoint : *endpoints) {
      if (endpoint.scheme != "https") {
        return fail("The configured updater endpoint must use a secure protocol like `https`.");
      }
    }
  }

  // The endpoints are moved out only now, after the loop above has read them.
  return UpdaterSettings{
      .endpoints = std::move(endpoints).value(),
      .pubkey = pubkey->get<std::string>(),
      .dangerousInsecureTransportProtocol = *insecure_allowed,
      .dangerousAcceptInvalidCerts = *invalid_certs,
      .dangerousAcceptInvalidHostnames = *invalid_hostnames,
  };
}

}  // namespace tindrel
