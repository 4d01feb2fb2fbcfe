#!/usr/bin/env bash
# Animation frame-rate benchmark (frame-rate.mjs): the tab indicator and the spinner of the
# automation app, the drop-down and the dialog of the development interface's automation app,
# counted from the window's pixels. Runs from `make bench` only.
#   TINDREL_AUTOMATION_APP              the bundle (default build/automation/)
#   TINDREL_DEVELOPMENT_AUTOMATION_APP  the development one (default build/automation-development/)
#   ROUNDS                              plays of each animation (default 6)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
export TINDREL_DEVELOPMENT_AUTOMATION_APP=${TINDREL_DEVELOPMENT_AUTOMATION_APP:-$PWD/build/automation-development/Tindrel Test.app}
node --test-reporter=dot bench/animation/frame-rate.mjs
