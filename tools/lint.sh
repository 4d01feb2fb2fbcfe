#!/usr/bin/env bash
# One lint entry point: C++ formatting, then the interface's formatter, linter and type check.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if ((${#sources[@]})); then
  clang-format --dry-run --Werror "${sources[@]}"
fi
(cd ui && npm run --silent lint && npm run --silent check)
