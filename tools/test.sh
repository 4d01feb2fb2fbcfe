#!/usr/bin/env bash
# Every test of the project, after `make bundle automation development-automation`. Runs all suites and
# fails at the end if any failed, so one red suite does not hide another.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export TINDREL_APP="$root/build/Tindrel Test.app"
export TINDREL_AUTOMATION_APP="$root/build/automation/Tindrel Test.app"
# The automation variant with the development interface (ui/build-development, which the page tests serve too).
export TINDREL_DEVELOPMENT_AUTOMATION_APP="$root/build/automation-development/Tindrel Test.app"
mkdir -p build/test-logs

# Every suite runs in a home and a temporary folder of this run, removed at the end: Chromium's
# profile, dconf, npm's logs and Playwright's caches never reach the real ones.
scratch=$(mktemp -d -t tindrel-test-run.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/runtime"
# Like /tmp: tests that drop privileges must still reach their own folders.
chmod 755 "$scratch"
mkdir -m 1777 "$scratch/tmp"
export HOME=$scratch/home TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export npm_config_update_notifier=false

failed=()
suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

suite lint tools/lint.sh
suite native ctest --test-dir build --output-on-failure -j "$(nproc)"
suite reference-engine node --test --test-concurrency=4 reference-engine/test/
suite ui-units bash -c 'cd ui && npm run --silent test:unit'
suite ui-pages bash -c 'cd ui && npm run --silent test:pages'
suite window node --test --test-concurrency=2 tests/window/
suite end-to-end node --test --test-concurrency=2 tests/end-to-end/
suite sanitize tools/test-sanitize.sh

if ((${#failed[@]})); then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
