/*
 * Derives a bundle's paths from where its executable lies, looking only at the path text until a
 * restart target is wanted. Then the Info.plist is read, and the name it gives is checked before
 * it is joined to the executable's directory. A failure at either step is returned to the caller.
 */
#include "shell/bundle/bundle_paths.h"

#include "shell/bundle/info_plist.h"
#include "shell/system/read_whole_file.h"

namespace tindrel {
namespace {

// A slash could lead out of the directory, the dot names are directories, and a NUL would end the
// path early in system calls.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::filesystem::path resource_directory_for(const std::filesystem::path& executable) {
  // Folded as text, without touching the disk: /a/MacOS/x gives /a/MacOS/../Resources and then
  // /a/Resources.
  return (executable.parent_path() / ".." / "Resources").lexically_normal();
}

std::optional<std::filesystem::path> enclosing_bundle_info_plist(
    const std::filesystem::path& executable) {
  std::filesystem::path directory = executable.parent_path();
  if (directory.filename() != "MacOS" || directory.parent_path().filename() != "Contents") {
    return std::nullopt;
  }
  return directory.parent_path() / "Info.plist";
}

Result<std::filesystem::path> restart_executable_for(
    const std::filesystem::path& running_executable) {
  std::optional<std::filesystem::path> plist_path = enclosing_bundle_info_plist(running_executable);
  if (!plist_path) return running_executable;
  Result<std::string> xml = system::read_whole_file(*plist_path);
  if (!xml) return xml.error();
  Result<std::string> name = info_plist_string(*xml, "CFBundleExecutable");
  if (!name) return fail_with("Could not read " + plist_path->string(), name.error());
  // The name must stay inside the MacOS directory.
  if (!is_plain_file_name(*name)) {
    return fail("The bundle's CFBundleExecutable \"" + *name + "\" is not a plain file name.");
  }
  return running_executable.parent_path() / *name;
}

}  // namespace tindrel
