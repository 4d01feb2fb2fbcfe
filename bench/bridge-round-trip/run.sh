#!/usr/bin/env bash
# Bridge round-trip benchmark (bench.mjs): the automation app's bridge against a bare WebKitGTK
# page whose handler answers at once. Runs from `make bench` only.
#   TINDREL_AUTOMATION_APP  the bundle (default build/automation/Tindrel Test.app)
#   CALLS, BATCH            calls of each and the batch size (default 10000 and 500)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
[ -x "$TINDREL_AUTOMATION_APP/Contents/MacOS/tindrel-desktop" ] ||
  { echo "No app at $TINDREL_AUTOMATION_APP; run 'make automation' first." >&2; exit 1; }
floor_dir=$(mktemp -d)
trap 'rm -rf "$floor_dir"' EXIT
export BARE_BRIDGE=$floor_dir/bare_bridge
cc -O2 -o "$BARE_BRIDGE" bench/bridge-round-trip/bare_bridge.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
node --test-reporter=spec bench/bridge-round-trip/bench.mjs 2>&1 | grep -v '^\s*dbus-daemon\|a11y\|SpiRegistry'
