#!/usr/bin/env bash
# Fuzzes every target in fuzz/ (or the ones named) for FUZZ_SECONDS each, 60 by
# default, FUZZ_JOBS of them at once. Each starts from its seed corpus in
# fuzz/corpus/ and from what earlier runs found, kept in FUZZ_BUILD/corpus/.
# An input that breaks a target is written to FUZZ_BUILD/findings/<target>/.
# Usage: tools/fuzz.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build/fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTINDREL_FUZZ=ON ${TINDREL_UI_BUILD_DIR:+-DTINDREL_UI_BUILD_DIR="$TINDREL_UI_BUILD_DIR"} >/dev/null
targets=("$@")
if ((${#targets[@]})); then
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
else
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fuzz_targets
  for executable in "$build"/fuzz/fuzz_*; do targets+=("${executable##*/fuzz_}"); done
fi

fuzz_one() {
  local name=$1 build=$2 seconds=$3
  local corpus=$build/corpus/$name findings=$build/findings/$name/ log=$build/logs/$name.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  # New inputs go into the first folder; the seeds in the repository stay as they are.
  if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings" "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds} s, nothing found"
  else
    echo "$name: FOUND a fault, see $log and $findings"
    return 1
  fi
}
export -f fuzz_one

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$build" "$seconds"
