#!/usr/bin/env bash
# The interface as the shell stores it: every file of the interface build Brotli-compressed at
# quality 11, split into fonts and code, and what each dependency costs of the code.
# Rebuilds ui/build (reproducibly, from the last commit's time) to learn which module went where.
set -euo pipefail
cd "$(dirname "$0")/../.."
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}"
sizes=$(mktemp -t ui-module-sizes.XXXXXX.json)
trap 'rm -f "$sizes"' EXIT
(cd ui && TINDREL_MODULE_SIZES="$sizes" npx vite build >/dev/null 2>&1) || {
  echo "ui-size: the interface build failed (cd ui && npm run build)" >&2
  exit 1
}
node bench/ui-size/measure.mjs ui/build "$sizes"
