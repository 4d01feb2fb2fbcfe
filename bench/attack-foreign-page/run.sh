#!/usr/bin/env bash
# Attack benchmark (foreign-page.mjs): the app's memory while large strings are posted to the
# bridge's channel by a foreign page and by a script in our own page.
#   TINDREL_AUTOMATION_APP  the automation bundle (default build/automation/Tindrel Test.app)
#   ATTACK_MB, COUNT        size and number of the strings (default 256 MiB, 4)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_AUTOMATION_APP=${TINDREL_AUTOMATION_APP:-$PWD/build/automation/Tindrel Test.app}
node --test-reporter=dot bench/attack-foreign-page/foreign-page.mjs
