#!/usr/bin/env bash
# Sign-in figures of the automation app, under a private X server with the bundled reference
# engine; runs from `make bench` only. Start-up with and without a running engine is in startup/.
#   sign-in.mjs     click on "Sign in" -> URL at the desktop's handler, and browser approval ->
#                   "Connected" drawn; ROUNDS sign-ins (default 10) in one automation window
#   TINDREL_AUTOMATION_APP  the bundle (default build/automation/)
#   KEEP=1          keep a copy of the run's folder (logs, engine request times, window pictures)
# It runs as one test of the end-to-end harness: a failure shows its logs, and nothing outlives it.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
ROUNDS=${ROUNDS:-10} node --test-reporter=dot bench/sign-in/sign-in.mjs
