#!/usr/bin/env bash
# Writes the application bundle of a build, in the macOS layout on every platform:
#   APP/Contents/MacOS/tindrel-desktop             the build's executable
#   APP/Contents/Info.plist                        the build's identifier and version
#   APP/Contents/Resources/icon.icns
#   APP/Contents/Resources/desktop-runtime/node    this machine's Node.js
#   APP/Contents/Resources/desktop-runtime/engine/ the reference engine (dist/index.js)
# The bundle is assembled beside APP and renamed into place, so a running app
# never sees a half-written one; when it equals the bundle in place, that one is kept.
# Usage: tools/bundle.sh BUILD_DIR APP_PATH
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 BUILD_DIR APP_PATH" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
app=${2%/}

executable=$build/shell/tindrel-desktop
plist_writer=$build/shell/bundle/tindrel-write-info-plist
for tool in "$executable" "$plist_writer"; do
  if [ ! -x "$tool" ]; then
    echo "bundle.sh: $tool is missing; build $build first" >&2
    exit 1
  fi
done
if ! node=$(command -v node); then
  echo "bundle.sh: Node.js is not installed" >&2
  exit 1
fi
node=$(readlink -f "$node")

parent=$(dirname "$app")
name=$(basename "$app")
mkdir -p "$parent"
staging=$(mktemp -d "$parent/.$name.new-XXXXXX")
retired=$parent/.$name.old-$$
trap 'rm -rf "$staging" "$retired"' EXIT
chmod 755 "$staging"

contents=$staging/Contents
runtime=$contents/Resources/desktop-runtime
mkdir -p "$contents/MacOS" "$runtime"
cp "$executable" "$contents/MacOS/tindrel-desktop"
"$plist_writer" >"$contents/Info.plist"
cp "$root/icons/production/icon.icns" "$contents/Resources/icon.icns"
cp --reflink=auto "$node" "$runtime/node"
if [ -d "$root/reference-engine/src" ]; then
  mkdir -p "$runtime/engine"
  cp -R "$root/reference-engine/src" "$runtime/engine/dist"
  # The engine is written as ES modules; its package file says so to Node.
  cp "$root/reference-engine/package.json" "$runtime/engine/package.json"
  # The deployment's hosts travel with the engine: its settings name them.
  cp "$root/deployment.json" "$runtime/engine/dist/deployment.json"
fi

# An unchanged bundle stays as it is: a running app and the engine it launched keep their files,
# and a stale engine is recognised by files a rebuild has replaced.
if [ -d "$app" ] && diff -r -q --no-dereference "$staging" "$app" >/dev/null 2>&1; then
  exit 0
fi

# Two renames: the old bundle is whole until it moves aside, the new one is
# whole when it takes the name; only for the instant between them is APP absent.
if [ -e "$app" ]; then
  mv -T "$app" "$retired"
fi
mv -T "$staging" "$app"
