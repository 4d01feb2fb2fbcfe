#!/usr/bin/env bash
# Sign-in and cold-start figures of the bundled apps, under a private X server with the bundled
# reference engine; runs from `make bench` only.
#   sign-in.mjs     click on "Sign in" -> URL at the desktop's handler, and browser approval ->
#                   "Connected" drawn; ROUNDS sign-ins (default 10) in one automation window
#   cold-start.mjs  exec of the release app -> signed-out layout drawn with the engine connected,
#                   engine already running vs launched by the app; COLD_ROUNDS of each (default 5)
#   TINDREL_APP / TINDREL_AUTOMATION_APP  the bundles (default build/ and build/automation/)
#   KEEP=1          keep a copy of each run's folder (logs, engine request times, window pictures)
# Each runs as one test of the end-to-end harness: a failure shows its logs, and nothing outlives it.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
status=0
ROUNDS=${ROUNDS:-10} node --test-reporter=dot bench/sign-in/sign-in.mjs || status=1
ROUNDS=${COLD_ROUNDS:-5} node --test-reporter=dot bench/sign-in/cold-start.mjs || status=1
exit $status
