#!/usr/bin/env bash
# Every benchmark, one after another; figures go to standard output and build/bench/.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/bench
status=0
for script in bench/*/run.sh; do
  name=$(basename "$(dirname "$script")")
  echo "=== $name"
  if ! "$script" 2>&1 | tee "build/bench/$name.txt"; then
    echo "=== $name: FAILED"; status=1
  fi
done
exit $status
