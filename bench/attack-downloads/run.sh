#!/usr/bin/env bash
# Attack benchmark (downloads.mjs): the app's peak memory and the time until its update task
# gives up, against an update server whose manifest, or whose archive, never ends.
#   TINDREL_UPDATE_TEST_BUILD  the update test build's description (default build/tests/update/…)
#   CAP_MB                     a run past this peak is stopped there (default 3000)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_UPDATE_TEST_BUILD=${TINDREL_UPDATE_TEST_BUILD:-$PWD/build/tests/update/update-test-build.json}
[ -f "$TINDREL_UPDATE_TEST_BUILD" ] || { echo "No $TINDREL_UPDATE_TEST_BUILD; build the project first." >&2; exit 1; }
node --test-reporter=dot bench/attack-downloads/downloads.mjs
