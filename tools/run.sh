#!/usr/bin/env bash
# Starts the app bundle for `make run`. With a display (Wayland or X) the app simply runs in the
# foreground there. With neither, this brings its own X server (and session bus), saves a
# screenshot once the page has drawn, prints where, and keeps running until interrupted; Ctrl-C
# stops the app and Xvfb.
set -euo pipefail
app=${1:?usage: tools/run.sh APP_PATH}
executable="$app/Contents/MacOS/tindrel-desktop"
if [ ! -x "$executable" ]; then
  echo "No executable at $executable; run 'make bundle' first." >&2
  exit 1
fi

root=$(cd "$(dirname "$0")/.." && pwd)
# An engine launched by an earlier build keeps running after its app; the new app would reuse it.
"$root/tools/stop-engine.sh" --if-stale

# On a desktop the app simply runs there: GTK takes the Wayland display first when there is one,
# so no X server is started beside it and no screenshot is waited for.
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tindrel Test runs on the Wayland display $WAYLAND_DISPLAY; close its window or Ctrl-C stops it."
  exec "$executable"
fi
if [ -n "${DISPLAY:-}" ]; then
  echo "Tindrel Test runs on display $DISPLAY; close its window or Ctrl-C stops it."
  exec "$executable"
fi

# Beside the bundle's build, so that the production and the development run keep apart.
build=$(cd "$(dirname "$app")" && pwd)
logs="$build/run"
screenshot="$build/screenshots/run.png"
mkdir -p "$logs" "$(dirname "$screenshot")"
work=$(mktemp -d)
xvfb_pid=
app_pid=

# Stops a process group: politely, then for good once a bounded wait is over. Waiting on the
# leader also reaps it, so it does not linger as a zombie.
stop_group() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM -- "-$pid" 2>/dev/null || return 0
  (sleep 5 && kill -KILL -- "-$pid" 2>/dev/null) &
  local timer=$!
  wait "$pid" 2>/dev/null || true
  kill "$timer" 2>/dev/null || true
  wait "$timer" 2>/dev/null || true
  kill -KILL -- "-$pid" 2>/dev/null || true
}

finish() {
  trap - INT TERM EXIT
  stop_group "$app_pid"
  stop_group "$xvfb_pid"
  rm -rf "$work"
}
trap 'finish; exit 130' INT
trap 'finish; exit 143' TERM
trap finish EXIT

# Xvfb picks a free display itself and writes its number to descriptor 3.
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$logs/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q . "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start; see $logs/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb chose no display; see $logs/xvfb.log" >&2; exit 1; }
export DISPLAY=$display

launcher=()
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || launcher=(dbus-run-session --)
setsid "${launcher[@]}" "$executable" >"$logs/app.log" 2>&1 &
app_pid=$!
echo "Tindrel Test runs on display $DISPLAY (output in $logs/app.log); Ctrl-C stops it."

window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Tindrel Test$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The window did not appear; see $logs/app.log" >&2
  exit 1
fi

# The page has drawn when its area (below the native menu bar, the top 40 rows) shows more
# than a flat background (text brings anti-aliased colours) and two captures in a row agree.
previous=
painted=
for _ in $(seq 150); do
  if import -window "$window" "png:$work/capture.png" 2>/dev/null; then
    read -r width height < <(identify -format '%w %h\n' "$work/capture.png")
    read -r colours signature < <(identify -format '%k %#\n' "$work/capture.png[${width}x$((height - 40))+0+40]")
    if [ "$colours" -ge 16 ] && [ "$signature" = "$previous" ]; then
      painted=yes
      break
    fi
    previous=$signature
  fi
  sleep 0.2
done
if [ -f "$work/capture.png" ]; then
  cp "$work/capture.png" "$screenshot"
  [ -n "$painted" ] || echo "The page had not settled within 30 seconds; this is how the window looked then." >&2
  echo "Screenshot of the window: $screenshot"
fi

set +e
wait "$app_pid"
status=$?
app_pid=
exit "$status"
