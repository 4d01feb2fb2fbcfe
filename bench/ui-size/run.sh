#!/usr/bin/env bash
# The interface as the shell stores it: every file of the interface build compressed as the embed
# step does (stored_sizes, built with the project), split into fonts and code, and what each
# dependency costs of the code.
# Builds a commit's interface (reproducibly, from that commit's time) in a folder of its own, to
# learn which module went where; the checkout's ui/build, which the app embeds and other work
# reads, stays as it is.
#   UI_SIZE_REVISION=REV    the commit to measure (default HEAD)
#   UI_SIZE_WORKING_TREE=1  measure the working tree's ui/ instead, uncommitted changes and all
set -euo pipefail
cd "$(dirname "$0")/../.."
stored_sizes="${TINDREL_BUILD_DIR:-build}/bench/ui-size/stored_sizes"
if [ ! -x "$stored_sizes" ]; then
  echo "No $stored_sizes: build the project first (make build)." >&2
  exit 1
fi
revision=${UI_SIZE_REVISION:-HEAD}
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct "$revision" 2>/dev/null || echo 0)}"
work=$(mktemp -d -t ui-size.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -n "${UI_SIZE_WORKING_TREE:-}" ]; then
  tar -c --exclude=ui/node_modules --exclude=ui/build --exclude=ui/.svelte-kit --exclude=ui/test-results \
    ui deployment.json | tar -x -C "$work"
  measured="working tree"
else
  git archive "$revision" ui deployment.json | tar -x -C "$work"
  measured="commit $(git rev-parse --short "$revision")"
fi
ln -s "$PWD/ui/node_modules" "$work/ui/node_modules"
# The production interface is what the app stores; the development one (ui/build-development) is
# measured too, for what its screen's own dependencies cost where they are stored.
for type in production development; do
  out=$work/ui/build; [ "$type" = production ] || out=$work/ui/build-$type
  (cd "$work/ui" && TINDREL_BUILD_TYPE=$type TINDREL_MODULE_SIZES="$work/module-sizes-$type.json" npx vite build \
    >"$work/build-$type.log" 2>&1) || {
    echo "ui-size: the $type interface build failed; its last lines:" >&2
    tail -n 20 "$work/build-$type.log" >&2
    exit 1
  }
  echo "$type interface of the $measured"
  "$stored_sizes" "$out" >"$work/stored-sizes-$type.txt"
  node bench/ui-size/measure.mjs "$work/stored-sizes-$type.txt" "$work/module-sizes-$type.json" \
    $([ "$type" = production ] || echo --no-target)
  echo ""
done
