#!/usr/bin/env bash
# tools/bundle.sh against a stand-in build: layout, the build's Info.plist,
# a runnable engine runtime, a second run that changes nothing, and a failed
# run that leaves the existing bundle alone.
# Usage: bundle_script_test.sh REPO_ROOT PLIST_WRITER IDENTIFIER VERSION
set -euo pipefail
root=$1 plist_writer=$2 identifier=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

build=$work/build
mkdir -p "$build/shell/bundle"
printf '#!/bin/sh\necho stand-in\n' >"$build/shell/tindrel-desktop"
chmod +x "$build/shell/tindrel-desktop"
cp "$plist_writer" "$build/shell/bundle/tindrel-write-info-plist"
app="$work/out dir/Tindrel Test.app"

"$root/tools/bundle.sh" "$build" "$app"
contents=$app/Contents
check "the executable is copied" cmp -s "$build/shell/tindrel-desktop" "$contents/MacOS/tindrel-desktop"
check "the executable stays executable" test -x "$contents/MacOS/tindrel-desktop"
check "the Info.plist names the executable" \
  grep -qzP '<key>CFBundleExecutable</key>\s*<string>tindrel-desktop</string>' "$contents/Info.plist"
check "the Info.plist carries the build's identifier" \
  grep -qzP "<key>CFBundleIdentifier</key>\\s*<string>\\Q$identifier\\E</string>" "$contents/Info.plist"
check "the Info.plist carries the build's version" \
  grep -qzP "<key>CFBundleVersion</key>\\s*<string>\\Q$version\\E</string>" "$contents/Info.plist"
check "the icon is in Resources" cmp -s "$root/icons/production/icon.icns" "$contents/Resources/icon.icns"
runtime=$contents/Resources/desktop-runtime
check "the runtime is a real file, not a link" test ! -L "$runtime/node"
check "the runtime runs" "$runtime/node" --version
if [ -d "$root/reference-engine/src" ]; then
  check "the engine entry is present" test -f "$runtime/engine/dist/index.js"
  # Parsed as an ES module only if the package file came along.
  check "the engine parses as ES modules" "$runtime/node" --check "$runtime/engine/dist/index.js"
fi
check "the bundle is readable by others" test "$(stat -c %a "$app")" = 755

cp -a "$app" "$work/first"
"$root/tools/bundle.sh" "$build" "$app"
check "a second run gives the same bundle" diff -r "$work/first" "$app"
check "no staging or retired copies are left" \
  test "$(find "$work/out dir" -mindepth 1 -maxdepth 1 | wc -l)" = 1

rm "$build/shell/tindrel-desktop"
if "$root/tools/bundle.sh" "$build" "$app" 2>"$work/error"; then
  check "a build without the executable fails" false
else
  check "a build without the executable says what is missing" grep -q "tindrel-desktop is missing" "$work/error"
fi
check "a failed run leaves the bundle alone" diff -r "$work/first" "$app"

exit $((failures > 0))
