#!/usr/bin/env bash
# Start-up benchmark (startup.mjs): the release app against its floors, cold and warm cache, as
# one test of the end-to-end harness; then the stripped size of the app's executable. Runs from
# `make bench` only.
#   TINDREL_APP       the bundle (default build/Tindrel Test.app)
#   TINDREL_UI_BUILD  the interface build the floors read (default ui/build)
#   ROUNDS            rounds of each program and cache (default 7)
#   KEEP=1            keep a copy of the run's folder (logs, engine request times, window pictures)
set -euo pipefail
cd "$(dirname "$0")/../.."
export TINDREL_APP=${TINDREL_APP:-$PWD/build/Tindrel Test.app}
export TINDREL_UI_BUILD=${TINDREL_UI_BUILD:-$PWD/ui/build}
executable="$TINDREL_APP/Contents/MacOS/tindrel-desktop"
[ -x "$executable" ] || { echo "No app at $executable; run 'make bundle' first." >&2; exit 1; }
[ -f "$TINDREL_UI_BUILD/index.html" ] || { echo "No interface build at $TINDREL_UI_BUILD; run 'make ui' first." >&2; exit 1; }
# The floors read the interface build as it is now; the app carries the one it was built from.
node --input-type=module -e '
  import { filesNotInApp } from "./bench/common/interface-match.mjs";
  const differing = filesNotInApp(process.argv[1], process.argv[2]);
  if (differing.length) console.error(`warning: the app does not carry these files of ${process.argv[2]} as they are now, so the floors show another page: ${differing.join(", ")}`);
' "$executable" "$TINDREL_UI_BUILD"
node --test-reporter=dot bench/startup/startup.mjs
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
strip -o "$stripped" "$executable"
size=$(stat -c %s "$stripped")
printf 'stripped executable: %.2f MB (%d bytes; target <= 1.5 MB: %s)\n' \
  "$(awk -v b="$size" 'BEGIN { print b / 1048576 }')" "$size" \
  "$(awk -v b="$size" 'BEGIN { print (b <= 1572864) ? "within target" : "OVER TARGET" }')"
