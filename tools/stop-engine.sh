#!/usr/bin/env bash
# Stops the Tindrel Engine that an app bundle of this checkout launched. The engine outlives the
# app on purpose; it is found through its discovery file, and only an engine running from this
# checkout's build/ is touched.
#   tools/stop-engine.sh             stop it (`make stop-engine`)
#   tools/stop-engine.sh --if-stale  stop it only when it runs from files a rebuild has replaced,
#                                    so that the app launches the engine just built (`make run`)
#   tools/stop-engine.sh --bundle APP  stop every engine running from APP's runtime, whoever's
#                                    discovery file names it (`make uninstall`, before APP goes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-always}

# A process that has exited but is not reaped yet (a zombie) has stopped too.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Politely, then for good after five seconds.
stop() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    running "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

if [ "$mode" = --bundle ]; then
  # The kernel names the executable a process runs, with " (deleted)" once an update replaced it;
  # the path is the resolved one, so the bundle's path is resolved as well.
  runtime="$(realpath -m -- "${2:?usage: tools/stop-engine.sh --bundle APP}")/Contents/Resources/desktop-runtime/node"
  for process in /proc/[0-9]*; do
    executable=$(readlink "$process/exe" 2>/dev/null) || continue
    [ "${executable% (deleted)}" = "$runtime" ] || continue
    stop "${process#/proc/}"
    echo "Stopped the Tindrel Engine (pid ${process#/proc/}) that ran from $2."
  done
  exit 0
fi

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

stop "$pid"
quiet || echo "Stopped the Tindrel Engine (pid $pid)."
