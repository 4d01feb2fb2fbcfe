#!/usr/bin/env bash
# make install / make uninstall on a stand-in bundle: the menu entry is valid and starts the
# installed bundle's executable, the install says whether the desktop's menu will show it,
# uninstall stops an engine running from the installed bundle and leaves the prefix exactly as
# it found it, even with things of others in the same folders; a relative prefix is refused.
#   install_script_test.sh REPOSITORY_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
engines=()
cleanup() {
  local pid
  for pid in "${engines[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The desktop's data folders as the install sees them: only what a case sets.
unset XDG_DATA_HOME XDG_DATA_DIRS
export HOME=$work/home

app="$work/build/Tindrel Test.app"
mkdir -p "$app/Contents/MacOS"
printf '#!/bin/sh\necho started "$@"\n' >"$app/Contents/MacOS/tindrel-desktop"
chmod 755 "$app/Contents/MacOS/tindrel-desktop"
printf '<plist><dict>\n<key>CFBundleIdentifier</key>\n<string>test.tindrel.desktop</string>\n</dict></plist>\n' \
  >"$app/Contents/Info.plist"
# The engine's runtime: anything that keeps running will do.
mkdir -p "$app/Contents/Resources/desktop-runtime"
cp "$(command -v sleep)" "$app/Contents/Resources/desktop-runtime/node"

# Started the way the app starts an engine: detached, so it is not this script's child.
start_engine() {
  local pid
  pid=$(setsid sh -c '"$1" 300 >/dev/null 2>&1 </dev/null & echo $!' sh "$1")
  engines+=("$pid")
  echo "$pid"
}
# An exited engine nobody has reaped yet has no executable any more.
alive() { readlink "/proc/$1/exe" >/dev/null 2>&1; }

# A relative prefix would give the menu entry an Exec line no desktop can start.
mkdir "$work/cwd"
if (cd "$work/cwd" && PREFIX=relative "$root/tools/install.sh" install "$app" >/dev/null 2>"$work/refused"); then
  fail "a relative PREFIX was accepted"
fi
grep -q 'PREFIX must be an absolute path' "$work/refused" || fail "the refusal says: $(cat "$work/refused")"
[ -z "$(ls -A "$work/cwd")" ] || fail "a refused install wrote $(ls -A "$work/cwd")"

# A prefix with a quote and a dollar in its name, and an application of someone else in it.
prefix="$work/it's \$HOME"
mkdir -p "$prefix/share/applications"
echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"
before=$(cd "$work" && find . | sort)

said=$(PREFIX=$prefix "$root/tools/install.sh" install "$app")
[[ $said == *"will not show in the desktop's menu"* ]] || fail "outside the data folders the install said: $said"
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

# Installing again replaces the first install; an update's leftovers do not count as ours. With
# the prefix among the data folders (written with a trailing slash), the entry is in the menu.
said=$(XDG_DATA_DIRS="/usr/share:$prefix/share/" PREFIX=$prefix "$root/tools/install.sh" install "$app")
[[ $said == *"it is in the desktop's menu"* ]] || fail "inside the data folders the install said: $said"

# Uninstall stops the installed bundle's engine, also one running from files an update replaced,
# and leaves an engine of another bundle alone.
stale=$(start_engine "$installed/Contents/Resources/desktop-runtime/node")
cp -a "$installed" "$work/update.app"
rm -rf "$installed"
mv "$work/update.app" "$installed"
engine=$(start_engine "$installed/Contents/Resources/desktop-runtime/node")
other=$(start_engine "$app/Contents/Resources/desktop-runtime/node")
PREFIX=$prefix "$root/tools/install.sh" uninstall >/dev/null
! alive "$stale" || fail "the engine running from the replaced files still runs"
! alive "$engine" || fail "the installed bundle's engine still runs"
alive "$other" || fail "uninstall stopped an engine of another bundle"
after=$(cd "$work" && find . | sort)
[ "$before" = "$after" ] || fail "uninstall left the prefix changed:
$(diff <(echo "$before") <(echo "$after"))"
echo "install and uninstall: passed"
