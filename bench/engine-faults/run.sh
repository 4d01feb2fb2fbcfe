#!/usr/bin/env bash
# The window's bridge round trip while a hundred engine_connect calls wait on a faulty engine
# link (crash at start, hang, 401, discovery file rewritten while read), beside the round trip
# with nothing waiting; runs from `make bench` only, under the end-to-end harness.
#   TINDREL_AUTOMATION_APP  the bundle (default build/automation/)
#   CALLS                   engine_connect calls at once (default 100)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
node --test-reporter=dot --test-concurrency=1 bench/engine-faults/engine-faults.mjs
