#include "shell/update/manifest.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "shell/update/rfc3339.h"

namespace tindrel::update {
namespace {

using nlohmann::json;

bool repeated(const ManifestJson& document, const std::string& path) {
  return std::find(document.repeated.begin(), document.repeated.end(), path) !=
         document.repeated.end();
}

std::string type_name(const json& value) { return value.type_name(); }

Failure wrong_type(std::string_view field, const json& value, std::string_view expected) {
  return fail("invalid type: " + type_name(value) + " for the field `" + std::string(field) +
              "`, expected " + std::string(expected));
}

Result<Url> absolute_url(std::string_view field, const json& value) {
  if (!value.is_string()) return wrong_type(field, value, "a URL text");
  return parse_url(value.get<std::string>());
}

// Each field is checked for repetition and presence before it is read: operator[] on a const json
// object requires the key to exist. A field that is present but null passes the presence check and
// fails as a wrong type.
Result<PlatformEntry> parse_entry(const ManifestJson& document, const std::string& key,
                                  const json& entry) {
  const std::string where = "platforms." + key;
  if (!entry.is_object()) return wrong_type(where, entry, "an object");
  for (const char* field : {"url", "signature"}) {
    if (repeated(document, where + "." + field)) {
      return fail("duplicate field `" + std::string(field) + "` in `" + where + "`");
    }
    if (!entry.contains(field)) {
      return fail("missing field `" + std::string(field) + "` in `" + where + "`");
    }
  }
  // The dotted path names the field in errors, such as "platforms.linux-x86_64.url".
  Result<Url> url = absolute_url(where + ".url", entry["url"]);
  if (!url) return url.error();
  if (!entry["signature"].is_string()) {
    return wrong_type(where + ".signature", entry["signature"], "a text");
  }
  return PlatformEntry{std::move(url).value(), entry["signature"].get<std::string>()};
}

Result<std::optional<std::string>> optional_text(const json& manifest, const char* field) {
  auto found = manifest.find(field);
  // A missing field and an explicit null both give an empty optional; a value of another type than
  // text is an error, not an absence.
  if (found == manifest.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return wrong_type(field, *found, "a text or null");
  return std::optional<std::string>(found->get<std::string>());
}

// "name" is accepted as a second spelling of "version". Giving both counts as a duplicate, even
// when the values agree, and the errors speak of `version` in either case.
Result<SemanticVersion> parse_version(const json& manifest) {
  const bool has_version = manifest.contains("version"), has_name = manifest.contains("name");
  if (has_version && has_name) return fail("duplicate field `version`");
  if (!has_version && !has_name) return fail("missing field `version`");
  const json& value = manifest[has_version ? "version" : "name"];
  if (!value.is_string()) return wrong_type("version", value, "a semantic version text");
  // A view into the manifest's own string, so dropping each leading "v" copies nothing; the
  // manifest must outlive it.
  std::string_view text = value.get_ref<const std::string&>();
  // "v2.0.0", even "vv2.0.0", mean 2.0.0.
  while (text.starts_with('v')) text.remove_prefix(1);
  Result<SemanticVersion> version = parse_semantic_version(text);
  if (!version) return fail_with("invalid `version`", version.error());
  return version;
}

}  // namespace

Result<ManifestJson> read_manifest_json(std::string_view body) {
  // One frame per open object or array: its path and the member names seen so
  // far. An array's elements take its path with "[]", so that a member of an
  // object in a list is never taken for a field of the manifest itself.
  struct Frame {
    std::string path;
    bool array = false;
    std::set<std::string> names;
    std::string last_name;
  };
  std::vector<Frame> frames;
  std::vector<std::string> repeated_paths;
  std::string pending_path;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        std::string path;
        if (!frames.empty()) {
          const Frame& parent = frames.back();
          if (parent.array) {
            path = parent.path + "[]";
          } else {
            path = parent.path.empty() ? parent.last_name : parent.path + "." + parent.last_name;
          }
        }
        frames.push_back(Frame{std::move(path), event == json::parse_event_t::array_start, {}, {}});
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames.pop_back();
        if (!frames.empty()) frames.back().last_name.clear();
        break;
      case json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_name = parsed.get<std::string>();
        if (!frame.names.insert(frame.last_name).second) {
          repeated_paths.push_back(frames.size() == 1 ? frame.last_name
                                                      : frame.path + "." + frame.last_name);
        }
        break;
      }
      case json::parse_event_t::value:
        if (!frames.empty()) frames.back().last_name.clear();
        break;
    }
    return true;
  };
  try {
    const json parsed = json::parse(body, watch);
    (void)parsed;
  } catch (const json::exception& error) {
    return fail(std::string("error decoding response body: ") + error.what());
  }
  return ManifestJson{std::string(body), std::move(repeated_paths)};
}

Result<Manifest> parse_manifest(const ManifestJson& document) {
  // This parse has no handler of its own: the text must already have passed read_manifest_json, or
  // the exception leaves this function.
  const json manifest = json::parse(document.text);
  if (!manifest.is_object()) return wrong_type("manifest", manifest, "an object");
  for (const char* field :
       {"version", "name", "notes", "pub_date", "platforms", "url", "signature"}) {
    // Done before any value is read, so an ambiguous field is refused rather than settled by
    // whichever value the parser kept. Repeats of unknown top-level fields are let through.
    if (repeated(document, field)) return fail("duplicate field `" + std::string(field) + "`");
  }

  Manifest result;
  Result<SemanticVersion> version = parse_version(manifest);
  if (!version) return version.error();
  result.version = std::move(version).value();

  Result<std::optional<std::string>> notes = optional_text(manifest, "notes");
  if (!notes) return notes.error();
  result.notes = *notes;

  Result<std::optional<std::string>> pub_date = optional_text(manifest, "pub_date");
  if (!pub_date) return pub_date.error();
  // The first star opens the Result, the second the optional. An absent date skips the check, and
  // a valid one is kept as the server's text.
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
    return fail("invalid `pub_date` " + **pub_date + ": not an RFC 3339 date-time");
  }
  result.pub_date = *pub_date;

  // The presence of "platforms" alone selects the keyed form: a null there is a type error, not a
  // step to the flat form, and a top-level url or signature is then not used.
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
    if (!platforms->is_object()) return wrong_type("platforms", *platforms, "an object");
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, entry] : platforms->items()) {
      Result<PlatformEntry> parsed = parse_entry(document, key, entry);
      // One malformed entry refuses the whole manifest, even when it belongs to another platform.
      if (!parsed) return parsed.error();
      entries.emplace(key, std::move(parsed).value());
    }
    result.platforms = std::move(entries);
    return result;
  }

  if (!manifest.contains("url")) return fail("the `url` field was not set on the updater response");
  if (!manifest.contains("signature")) {
    return fail("the `signature` field was not set on the updater response");
  }
  Result<Url> url = absolute_url("url", manifest["url"]);
  if (!url) return url.error();
  if (!manifest["signature"].is_string()) {
    return wrong_type("signature", manifest["signature"], "a text");
  }
  result.flat = PlatformEntry{std::move(url).value(), manifest["signature"].get<std::string>()};
  return result;
}

// The flat entry is returned without looking at the keys. Otherwise the order of the keys is the
// order of preference, and the map must be set, as parse_manifest ensures when there is no flat
// entry.
Result<PlatformEntry> choose_platform_entry(const Manifest& manifest,
                                            const std::vector<std::string>& keys) {
  if (manifest.flat) return *manifest.flat;
  for (const std::string& key : keys) {
    if (auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
      return found->second;
    }
  }
  std::string tried;
  // Keys a and b are listed as "a", "b" inside the brackets; without keys the brackets stay empty.
  for (const std::string& key : keys) tried += (tried.empty() ? "\"" : ", \"") + key + "\"";
  return fail("None of the fallback platforms `[" + tried +
              "]` were found in the response `platforms` object");
}

}  // namespace tindrel::update
