#!/usr/bin/env bash
# Serving figures for the real interface table; needs a build (make build).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TINDREL_BUILD_DIR:-build}
bench="$build/bench/serving/bench_serving"
if [ ! -x "$bench" ]; then
  echo "No $bench: build the interface (make ui) and the project first." >&2
  exit 1
fi
"$bench"
