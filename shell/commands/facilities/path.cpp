#include <filesystem>
#include <map>

#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/facilities/path_text.h"

namespace tindrel::commands {
namespace {

using platform::DirectoryKind;

// The directory kinds a page may name; the app's own ones are the desktop's
// below a folder named after the app's identifier.
enum class Base { desktop, resource, app_config, app_data, app_cache };
// Where a name leads: `kind` is what the desktop is asked for, and `base` decides whether the
// identifier is appended. For Base::resource, directory_of does not read `kind`, so the table's
// value there has no effect.
struct DirectoryName {
  Base base;
  DirectoryKind kind;
};

// Built on the first call and shared from then on. The map sorts its names, so the list in the
// error message comes out in a fixed order, whatever the order of the lines here.
const std::map<std::string, DirectoryName, std::less<>>& directory_names() {
  static const std::map<std::string, DirectoryName, std::less<>> names{
      {"home", {Base::desktop, DirectoryKind::home}},
      {"config", {Base::desktop, DirectoryKind::config}},
      {"data", {Base::desktop, DirectoryKind::data}},
      {"localData", {Base::desktop, DirectoryKind::data}},
      {"cache", {Base::desktop, DirectoryKind::cache}},
      {"runtime", {Base::desktop, DirectoryKind::runtime}},
      {"temp", {Base::desktop, DirectoryKind::temp}},
      {"desktop", {Base::desktop, DirectoryKind::desktop}},
      {"document", {Base::desktop, DirectoryKind::documents}},
      {"download", {Base::desktop, DirectoryKind::downloads}},
      {"audio", {Base::desktop, DirectoryKind::music}},
      {"picture", {Base::desktop, DirectoryKind::pictures}},
      {"public", {Base::desktop, DirectoryKind::public_share}},
      {"template", {Base::desktop, DirectoryKind::templates}},
      {"video", {Base::desktop, DirectoryKind::videos}},
      {"resource", {Base::resource, DirectoryKind::home}},
      {"appConfig", {Base::app_config, DirectoryKind::config}},
      {"appData", {Base::app_data, DirectoryKind::data}},
      {"appLocalData", {Base::app_data, DirectoryKind::data}},
      {"appCache", {Base::app_cache, DirectoryKind::cache}},
  };
  return names;
}

std::string known_directory_list() {
  std::string list;
  // The separator goes in front of every name but the first: "appCache", then ", appConfig", and
  // so on.
  for (const auto& [name, _] : directory_names()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

Result<std::filesystem::path> directory_of(const PathDependencies& dependencies,
                                           const DirectoryName& name) {
  if (name.base == Base::resource) {
    if (!dependencies.resource_directory) return fail("The resource directory is unknown.");
    return dependencies.resource_directory();
  }
  Result<std::filesystem::path> base = dependencies.desktop.directory(name.kind);
  if (!base || name.base == Base::desktop) return base;
  return *base / dependencies.identifier;
}

Result<nlohmann::json> resolve_directory(const PathDependencies& dependencies,
                                         const Arguments& arguments) {
  Result<std::string> kind = arguments.text("directory");
  if (!kind) return kind.error();
  auto name = directory_names().find(*kind);
  if (name == directory_names().end()) {
    return fail("Unknown directory " + *kind + "; known are " + known_directory_list() + ".");
  }
  Result<std::optional<std::string>> below = arguments.optional_text("path");
  if (!below) return below.error();
  // The desktop is asked only after the name was found and `path` could be read, so those errors
  // are reported first.
  Result<std::filesystem::path> directory = directory_of(dependencies, name->second);
  if (!directory) return directory.error();
  // A missing path and an empty one both mean the directory itself.
  if (!*below || (*below)->empty()) return nlohmann::json(normalize_path(directory->string()));
  // Joining would hide the mistake: "/data" and "/etc" would become "/data/etc".
  if (path_is_absolute(**below))
    return arguments.invalid("path", "a path relative to the directory");
  return nlohmann::json(join_paths({directory->string(), **below}));
}

// The one-path helpers: read `path`, answer from its text.
template <typename Answer>
CommandEntry text_helper(std::string name, Answer answer) {
  // `answer` is copied into the handler, and what it returns, a text or a bool, becomes the JSON
  // reply.
  return CommandEntry{std::move(name),
                      [answer](const Arguments& arguments) -> Result<nlohmann::json> {
                        Result<std::string> path = arguments.text("path");
                        if (!path) return path.error();
                        return nlohmann::json(answer(*path));
                      }};
}

}  // namespace

Facility path_facility(PathDependencies dependencies) {
  return table_facility(
      "path",
      {
          CommandEntry{"basename",
                       [](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> path = arguments.text("path");
                         if (!path) return path.error();
                         Result<std::optional<std::string>> ext = arguments.optional_text("ext");
                         if (!ext) return ext.error();
                         // Without an ext the suffix is nullopt and the whole last part is
                         // returned. The view points into `ext`, which outlives the call.
                         return nlohmann::json(path_basename(
                             *path, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
                       }},
          text_helper("dirname", [](const std::string& path) { return path_dirname(path); }),
          text_helper("extname", [](const std::string& path) { return path_extname(path); }),
          text_helper("is_absolute",
                      [](const std::string& path) { return path_is_absolute(path); }),
          text_helper("normalize", [](const std::string& path) { return normalize_path(path); }),
          CommandEntry{"join",
                       [](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::vector<std::string>> paths = arguments.texts("paths");
                         if (!paths) return paths.error();
                         return nlohmann::json(join_paths(*paths));
                       }},
          CommandEntry{"resolve",
                       [](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::vector<std::string>> paths = arguments.texts("paths");
                         if (!paths) return paths.error();
                         std::error_code error;
                         // Read on each call, since the working directory can change while the
                         // process runs. It is fetched even when one of the parts is absolute and
                         // the result does not need it, so a failure is reported then too.
                         const std::filesystem::path current = std::filesystem::current_path(error);
                         if (error)
                           return fail("The current directory is unknown: " + error.message());
                         return nlohmann::json(resolve_paths(*paths, current.string()));
                       }},
          CommandEntry{"resolve_directory",
                       [dependencies](const Arguments& arguments) {
                         return resolve_directory(dependencies, arguments);
                       }},
      });
}

}  // namespace tindrel::commands
