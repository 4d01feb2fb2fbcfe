#!/usr/bin/env bash
# Start-up benchmark: the release app against the floor (bare_window.c: the least a WebKitGTK
# program does to show the same start page), alternating, each round with a fresh HOME. Both are
# timed and measured by the same probe: exec until the window first shows the drawn page, then
# the sum of PSS over the process tree once the picture has settled. Also the stripped size of
# the app's executable. Runs from `make bench` only.
#   TINDREL_APP       the bundle (default build/Tindrel Test.app)
#   TINDREL_UI_BUILD  the interface build output the app embeds (default ui/build)
#   ROUNDS            rounds of each program (default 7)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
app=${TINDREL_APP:-$root/build/Tindrel Test.app}
executable="$app/Contents/MacOS/tindrel-desktop"
interface=${TINDREL_UI_BUILD:-$root/ui/build}
rounds=${ROUNDS:-7}
[ -x "$executable" ] || { echo "No app at $executable; run 'make bundle' first." >&2; exit 1; }
[ -f "$interface/index.html" ] || { echo "No interface build at $interface; run 'make ui' first." >&2; exit 1; }
# The comparison is fair only while both show the same bytes: the floor reads the interface
# build as it is now, the app carries the one it was built from.
if [ -n "$(find "$interface" -type f -newer "$executable" -print -quit)" ]; then
  echo "warning: $interface changed after the app was built; the two programs show different pages." >&2
fi

work=$(mktemp -d)
xvfb_pid=
bus_pid=
finish() {
  local pid
  for pid in $bus_pid $xvfb_pid; do
    kill -- "-$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap finish EXIT

# Descriptor 3 receives what each server has to tell: the display number, the bus address.
wait_for_line() {
  for _ in $(seq 100); do
    grep -q . "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$2 did not start" >&2
  exit 1
}

cc -O2 -o "$work/bare_window" bench/startup/bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)
cc -O2 -I. -o "$work/paint_probe" bench/startup/paint_probe.c bench/common/window_look.c -lX11

setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for_line "$work/display" Xvfb
export DISPLAY=":$(head -n1 "$work/display")"
# One session bus for the whole run, as a desktop would have.
setsid dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/bus.log" 2>&1 &
bus_pid=$!
wait_for_line "$work/bus" dbus-daemon
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")

# An engine started by the app leaves the app's process tree; it still carries the round's HOME.
stop_processes_with_home() {
  local home=$1 environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if { tr '\0' '\n' <"$environ" | grep -qxF "HOME=$home"; } 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
}

# Prints "startup_ms pss_kb" for one start of the named program.
measure() {
  local name=$1 home="$work/home-$2"
  mkdir -p "$home"
  local program=("$executable")
  [ "$name" = app ] || program=("$work/bare_window" "$interface")
  local line
  line=$(cd "$home" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" \
    "$work/paint_probe" "Tindrel Test" -- "${program[@]}" 2>>"$work/$name.log") || true
  stop_processes_with_home "$home"
  rm -rf "$home"
  [[ $line =~ startup_ms=([0-9.]+)\ pss_kb=([0-9]+) ]] || {
    echo "$name did not draw its page; its output:" >&2
    cat "$work/$name.log" >&2
    exit 1
  }
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One start of each first, not counted: it brings both into the page cache.
measure app warm >/dev/null
measure floor warm >/dev/null
: >"$work/app.txt"
: >"$work/floor.txt"
for round in $(seq "$rounds"); do
  measure app "$round" >>"$work/app.txt"
  measure floor "$round" >>"$work/floor.txt"
done

app_ms=$(cut -d' ' -f1 "$work/app.txt" | median)
floor_ms=$(cut -d' ' -f1 "$work/floor.txt" | median)
app_kb=$(cut -d' ' -f2 "$work/app.txt" | median)
floor_kb=$(cut -d' ' -f2 "$work/floor.txt" | median)
strip -o "$work/stripped" "$executable"
stripped=$(stat -c %s "$work/stripped")

verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "within target" : "OVER TARGET" }'; }
time_ratio=$(awk -v a="$app_ms" -v f="$floor_ms" 'BEGIN { printf "%.3f", a / f }')
memory_ratio=$(awk -v a="$app_kb" -v f="$floor_kb" 'BEGIN { printf "%.3f", a / f }')
echo "rounds: $rounds of each, alternating (app, floor); per round, ms and PSS kB:"
paste -d' ' "$work/app.txt" "$work/floor.txt" | awk '{ printf "  app %8.1f ms %8d kB   floor %8.1f ms %8d kB\n", $1, $2, $3, $4 }'
printf 'start-up, exec to start page drawn (median): app %.1f ms, floor %.1f ms, ratio %s (target <= 1.10: %s)\n' \
  "$app_ms" "$floor_ms" "$time_ratio" "$(verdict "$time_ratio" 1.10)"
printf 'memory, PSS of the process tree (median): app %.1f MB, floor %.1f MB, ratio %s (target <= 1.10: %s)\n' \
  "$(awk -v k="$app_kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$floor_kb" 'BEGIN { print k / 1024 }')" \
  "$memory_ratio" "$(verdict "$memory_ratio" 1.10)"
printf 'stripped executable: %.2f MB (%d bytes; target <= 1.5 MB: %s)\n' \
  "$(awk -v b="$stripped" 'BEGIN { print b / 1048576 }')" "$stripped" "$(verdict "$stripped" 1572864)"
