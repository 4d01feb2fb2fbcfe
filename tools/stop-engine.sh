#!/usr/bin/env bash
# Stops the Tindrel Engine that an app bundle of this checkout launched. The engine outlives the
# app on purpose; it is found through its discovery file, and only an engine running from this
# checkout's build/ is touched.
#   tools/stop-engine.sh             stop it (`make stop-engine`)
#   tools/stop-engine.sh --if-stale  stop it only when it runs from files a rebuild has replaced,
#                                    so that the app launches the engine just built (`make run`)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-always}

# The engine's own rule on Linux: XDG_CONFIG_HOME when set and not empty, else HOME/.config.
config=${XDG_CONFIG_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.config}
discovery=$config/Tindrel/engine.json

quiet() { [ "$mode" = --if-stale ]; }

pid=$(node -e 'try { const p = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).processId;
  if (Number.isInteger(p) && p > 0) console.log(p) } catch {}' "$discovery")
if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
  quiet || echo "No Tindrel Engine is running (discovery file: $discovery)."
  exit 0
fi

# The runtime a bundle ships is what runs the engine; after a rebuild replaced the bundle, the
# kernel shows it as deleted.
executable=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
case "$executable" in
  "$root/build/"*/Contents/Resources/desktop-runtime/node*) ;;
  *)
    quiet || echo "The Tindrel Engine running as pid $pid ($executable) was not started by this checkout's app; leaving it alone." >&2
    exit 0
    ;;
esac
if quiet; then
  [[ "$executable" == *" (deleted)" ]] || exit 0
  echo "Stopping the Tindrel Engine of an earlier build (pid $pid), so that the app starts the new one."
fi

kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
quiet || echo "Stopped the Tindrel Engine (pid $pid)."
