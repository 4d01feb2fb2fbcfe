#!/usr/bin/env bash
# Installs the app bundle where a user's applications live, with a desktop entry and icons, so
# that it starts from the desktop's menu and updates itself in place there; or removes exactly
# what an install put there.
#   tools/install.sh install APP_PATH     (make install)
#   tools/install.sh uninstall            (make uninstall)
# PREFIX, an absolute path, chooses the place: ~/.local for one user (the default), /usr/local for
# all (run as root then; updates ask for an administrator through pkexec). Under a prefix whose
# share/ is none of the desktop's data folders (/opt) the app installs but is not in the menu, and
# the install says so. Layout under PREFIX:
#   share/tindrel-desktop/Tindrel Test.app       the bundle, replaced whole by each update
#   share/tindrel-desktop/installed-files        what uninstall removes
#   share/applications/<identifier>              the menu entry (the identifier ends in .desktop)
#   share/icons/hicolor/<size>/apps/tindrel-desktop.png
set -euo pipefail

prefix=${PREFIX:-$HOME/.local}
prefix=${prefix%/}
# The menu entry names the executable by this path, and a desktop starts it from anywhere.
case $prefix in
  /*) ;;
  *) echo "PREFIX must be an absolute path, not \"$prefix\"." >&2; exit 2 ;;
esac
home=$prefix/share/tindrel-desktop
record=$home/installed-files
root=$(cd "$(dirname "$0")/.." && pwd)

# Caches are refreshed where the desktop keeps them already; none is made where there was none,
# so that uninstall leaves the folders as they were.
refresh_menus() {
  if [ -f "$prefix/share/applications/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$prefix/share/applications" 2>/dev/null || true
  fi
  if [ -f "$prefix/share/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" 2>/dev/null || true
  fi
}

created_directories=()
# mkdir -p that remembers which folders did not exist before, outermost first.
make_directory() {
  local missing=() path=$1
  while [ ! -d "$path" ]; do
    missing=("$path" "${missing[@]}")
    path=$(dirname "$path")
  done
  mkdir -p -- "$1"
  created_directories+=("${missing[@]}")
}

# Whether the desktop reads menu entries from under the prefix: its data folders are
# XDG_DATA_HOME and XDG_DATA_DIRS, each with its default when unset or empty.
menu_folders=${XDG_DATA_HOME:-$HOME/.local/share}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
in_menu_folders() {
  local folder folders
  IFS=: read -ra folders <<<"$menu_folders"
  for folder in "${folders[@]}"; do
    [ -n "$folder" ] && [ "$(realpath -m -- "$folder")" = "$(realpath -m -- "$prefix/share")" ] && return 0
  done
  return 1
}

# A desktop entry's Exec wants the path quoted, with \ " ` $ escaped inside the quotes.
exec_quoted() {
  local path=$1
  path=${path//\\/\\\\\\\\}
  path=${path//\"/\\\\\"}
  path=${path//\`/\\\\\`}
  path=${path//\$/\\\\\$}
  printf '"%s"' "$path"
}

uninstall() {
  [ -f "$record" ] || { echo "Nothing installed under $prefix."; return 0; }
  # An engine the installed app launched keeps running from the bundle's files once they are gone.
  "$root/tools/stop-engine.sh" --bundle "$home/Tindrel Test.app"
  local line directories=()
  while IFS= read -r line; do
    case $line in
      directory:*) directories=("${line#directory:}" "${directories[@]}") ;;
      ?*) rm -rf -- "$line" ;;
    esac
  done <"$record"
  rm -f -- "$record"
  # Innermost first; a folder something else has moved into stays.
  for line in "${directories[@]}"; do rmdir -- "$line" 2>/dev/null || true; done
  refresh_menus
  echo "Removed Tindrel Test from $prefix."
}

install() {
  local app=${1%/}
  [ -x "$app/Contents/MacOS/tindrel-desktop" ] || { echo "No bundle at $app; run 'make bundle' first." >&2; exit 1; }
  identifier=$("$root/tools/info-plist-value.sh" "$app/Contents/Info.plist" CFBundleIdentifier) && [ -n "$identifier" ] ||
    { echo "No CFBundleIdentifier in $app/Contents/Info.plist." >&2; exit 1; }
  # A second install replaces the first, leaving nothing of it behind.
  [ -f "$record" ] && uninstall >/dev/null

  local bundle="$home/Tindrel Test.app"
  # The entry is named after the identifier, which here ends in ".desktop" already.
  local entry="$prefix/share/applications/${identifier%.desktop}.desktop"
  make_directory "$home"
  make_directory "$prefix/share/applications"
  local files=("$bundle" "$entry")
  # Copied beside the bundle and renamed into place: never a half-copied bundle at its path.
  local staging
  staging=$(mktemp -d "$home/.Tindrel Test.app.install-XXXXXX")
  cp -a "$app/." "$staging/"
  chmod 755 "$staging"
  rm -rf -- "$bundle"
  mv -T -- "$staging" "$bundle"

  local size source
  for size in 32x32 128x128 256x256; do
    source=$root/icons/production/$size.png
    [ "$size" = 256x256 ] && source=$root/icons/production/128x128@2x.png
    make_directory "$prefix/share/icons/hicolor/$size/apps"
    cp -- "$source" "$prefix/share/icons/hicolor/$size/apps/tindrel-desktop.png"
    files+=("$prefix/share/icons/hicolor/$size/apps/tindrel-desktop.png")
  done

  cat >"$entry" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tindrel Test
Comment=Build and run robust tests against the code on your developer machine.
Exec=$(exec_quoted "$bundle/Contents/MacOS/tindrel-desktop")
Icon=tindrel-desktop
Terminal=false
Categories=Development;
StartupNotify=true
StartupWMClass=tindrel-desktop
ENTRY
  {
    printf '%s\n' "${files[@]}"
    ((${#created_directories[@]})) && printf 'directory:%s\n' "${created_directories[@]}"
  } >"$record"
  refresh_menus
  if in_menu_folders; then
    echo "Installed Tindrel Test in $bundle; it is in the desktop's menu."
  else
    echo "Installed Tindrel Test in $bundle. It will not show in the desktop's menu: the desktop reads" \
      "menu entries from $menu_folders, not from $prefix/share (PREFIX=/usr/local or ~/.local would)."
  fi
}

case ${1:-} in
  install) install "${2:?usage: tools/install.sh install APP_PATH}" ;;
  uninstall) uninstall ;;
  *) echo "usage: tools/install.sh install APP_PATH | uninstall" >&2; exit 2 ;;
esac
