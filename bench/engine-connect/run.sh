#!/usr/bin/env bash
# engine_connect against a running engine vs. a raw GET, and the cost of a launch.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec "${BUILD:-build}/bench/engine-connect/bench_engine_connect" "$@"
