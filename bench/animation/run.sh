#!/usr/bin/env bash
# Animation frame-rate benchmark (frame-rate.mjs): the tab indicator and the spinner of the
# automation app, counted from the window's pixels. Runs from `make bench` only.
#   TINDREL_AUTOMATION_APP  the bundle (default build/automation/)
#   ROUNDS                  tab changes (default 6)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
node --test-reporter=dot bench/animation/frame-rate.mjs
