#!/usr/bin/env bash
# make install / make uninstall on a stand-in bundle: the menu entry is valid and starts the
# installed bundle's executable, and uninstall leaves the prefix exactly as it found it, even
# with things of others in the same folders.
#   install_script_test.sh REPOSITORY_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

app="$work/build/Tindrel Test.app"
mkdir -p "$app/Contents/MacOS"
printf '#!/bin/sh\necho started "$@"\n' >"$app/Contents/MacOS/tindrel-desktop"
chmod 755 "$app/Contents/MacOS/tindrel-desktop"
printf '<plist><dict>\n<key>CFBundleIdentifier</key>\n<string>test.tindrel.desktop</string>\n</dict></plist>\n' \
  >"$app/Contents/Info.plist"

# A prefix with a quote and a dollar in its name, and an application of someone else in it.
prefix="$work/it's \$HOME"
mkdir -p "$prefix/share/applications"
echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"
before=$(cd "$work" && find . | sort)

PREFIX=$prefix "$root/tools/install.sh" install "$app" >/dev/null
# Named after the identifier once, and naming the app id the window shows with.
entry="$prefix/share/applications/test.tindrel.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
grep -qx 'StartupWMClass=tindrel-desktop' "$entry" || fail "the entry names no StartupWMClass tindrel-desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for size in 32x32 128x128 256x256; do
  [ -f "$prefix/share/icons/hicolor/$size/apps/tindrel-desktop.png" ] || fail "no $size icon"
done
installed="$prefix/share/tindrel-desktop/Tindrel Test.app"
cmp -s "$installed/Contents/MacOS/tindrel-desktop" "$app/Contents/MacOS/tindrel-desktop" || fail "bundle not copied"
# The Exec line, unquoted as the desktop does it, names the installed executable.
exec_path=$(sed -n 's/^Exec=//p' "$entry" | node -e '
  let text = require("fs").readFileSync(0, "utf8").trim().replace(/\\(.)/g, "$1");
  process.stdout.write(text.replace(/^"(.*)"$/, "$1").replace(/\\([\\"`$])/g, "$1"));')
[ "$exec_path" = "$installed/Contents/MacOS/tindrel-desktop" ] || fail "Exec names $exec_path"
[ "$("$exec_path" x)" = "started x" ] || fail "the entry's program does not start"

# Installing again replaces the first install; an update's leftovers do not count as ours.
PREFIX=$prefix "$root/tools/install.sh" install "$app" >/dev/null
PREFIX=$prefix "$root/tools/install.sh" uninstall >/dev/null
after=$(cd "$work" && find . | sort)
[ "$before" = "$after" ] || fail "uninstall left the prefix changed:
$(diff <(echo "$before") <(echo "$after"))"
echo "install and uninstall: passed"
