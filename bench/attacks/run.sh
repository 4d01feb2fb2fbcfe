#!/usr/bin/env bash
# What each attack of a page on the menu and image facilities costs the automation app: how long
# its main loop is held and how much memory it takes (attacks.mjs). Runs from `make bench` only.
#   TINDREL_AUTOMATION_APP  the bundle (default build/automation/Tindrel Test.app)
#   HOLD_CAP_S              the longest a held loop is waited for (default 120)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
[ -x "$TINDREL_AUTOMATION_APP/Contents/MacOS/tindrel-desktop" ] ||
  { echo "No app at $TINDREL_AUTOMATION_APP; run 'make automation' first." >&2; exit 1; }
node --test-reporter=spec --test-concurrency=1 bench/attacks/attacks.mjs 2>&1 | grep -v '^\s*dbus-daemon\|a11y\|SpiRegistry'
