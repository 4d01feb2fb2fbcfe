/*
 * Answers where a given kind of user directory lies, by asking GLib. The base directories (home,
 * config, data, cache, runtime, temp) come straight back as paths, since GLib has a fallback for
 * each. The desktop's special folders go through special(), which turns an unset one into a
 * failure.
 */
#include <glib.h>

#include "shell/platform/gtk/desktop_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// GLib gives null for a folder the user's configuration does not set, and a path cannot be built
// from null. The string belongs to GLib, so it is copied into the path and not freed here; `name`
// only words the message.
Result<std::filesystem::path> special(GUserDirectory directory, const char* name) {
  const char* path = g_get_user_special_dir(directory);
  if (!path) return fail(std::string("The ") + name + " directory is not set on this desktop.");
  return std::filesystem::path(path);
}

}  // namespace

Result<std::filesystem::path> well_known_directory(DirectoryKind kind) {
  switch (kind) {
    case DirectoryKind::home:
      return std::filesystem::path(g_get_home_dir());
    case DirectoryKind::config:
      return std::filesystem::path(g_get_user_config_dir());
    case DirectoryKind::data:
      return std::filesystem::path(g_get_user_data_dir());
    case DirectoryKind::cache:
      return std::filesystem::path(g_get_user_cache_dir());
    case DirectoryKind::runtime:
      return std::filesystem::path(g_get_user_runtime_dir());
    case DirectoryKind::temp:
      return std::filesystem::path(g_get_tmp_dir());
    case DirectoryKind::desktop:
      return special(G_USER_DIRECTORY_DESKTOP, "desktop");
    case DirectoryKind::documents:
      return special(G_USER_DIRECTORY_DOCUMENTS, "documents");
    case DirectoryKind::downloads:
      return special(G_USER_DIRECTORY_DOWNLOAD, "downloads");
    case DirectoryKind::music:
      return special(G_USER_DIRECTORY_MUSIC, "music");
    case DirectoryKind::pictures:
      return special(G_USER_DIRECTORY_PICTURES, "pictures");
    case DirectoryKind::public_share:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE, "public");
    case DirectoryKind::templates:
      return special(G_USER_DIRECTORY_TEMPLATES, "templates");
    case DirectoryKind::videos:
      return special(G_USER_DIRECTORY_VIDEOS, "videos");
  }
  // A value with no case above ends here as a failure.
  return fail("The directory kind is unknown.");
}

}  // namespace tindrel::platform::gtk
