#!/usr/bin/env bash
# Idle benchmark (idle.mjs): CPU and Pss_Anon of the release app at rest, as one test of the
# end-to-end harness. Runs from `make bench` only; a short rest by default.
#   TINDREL_APP   the bundle (default build/Tindrel Test.app)
#   IDLE_SECONDS  length of the rest (default 30); IDLE_SECONDS=600 for the long run
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
node --test-reporter=dot bench/idle/idle.mjs
