#!/usr/bin/env bash
# engine_connect against a running engine vs. a raw GET, and the cost of a launch.
set -euo pipefail
cd "$(dirname "$0")/../.."
# TINDREL_BUILD_DIR names the build, as for the serving benchmark (BUILD is the older name).
exec "${TINDREL_BUILD_DIR:-${BUILD:-build}}/bench/engine-connect/bench_engine_connect" "$@"
