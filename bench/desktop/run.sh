#!/usr/bin/env bash
# The release app as a desktop citizen (desktop.mjs): how long a second start takes to hand over
# to the running window and end, and how long the window takes to work again after its web
# process was killed. Runs from `make bench` only.
#   TINDREL_APP  the bundle (default build/Tindrel Test.app)
#   ROUNDS       rounds of each (default 7)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
node --test-reporter=dot bench/desktop/desktop.mjs
