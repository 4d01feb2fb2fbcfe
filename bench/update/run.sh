#!/usr/bin/env bash
# Update benchmark, from `make bench`:
#   1. verify + unpack of a 100 MB bundle archive in memory (what the installer does) against
#      `minisign -Vm` plus `tar xzf` of the same archive, alternating, medians;
#   2. peak memory of an update: download over HTTPS from 127.0.0.1, verify, unpack;
#   3. the window's start-up with the update check answering 204 against the check off
#      (startup-check.mjs).
#   TINDREL_APP        release bundle the archive is made from (default build/Tindrel Test.app)
#   TINDREL_BUILD_DIR  the build (default build)
#   ROUNDS             rounds of each (default 5 here, 7 for the start-up)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${TINDREL_BUILD_DIR:-$root/build}
app=${TINDREL_APP:-$root/build/Tindrel Test.app}
bench=$build/bench/update/update_bench
rounds=${ROUNDS:-5}
[ -x "$bench" ] || { echo "No $bench; build the project first." >&2; exit 1; }
[ -d "$app/Contents" ] || { echo "No bundle at $app; run 'make bundle' first." >&2; exit 1; }
pki=$build/tests/update/pki

work=$(mktemp -d)
server_pid=
finish() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# The release bundle, topped up with incompressible resources until its archive holds 100 MB.
bundle="$work/Tindrel Test.app"
cp -a "$app" "$bundle"
archive=$work/update.tar.gz
target=$((100 * 1000 * 1000))
tar -C "$work" -czf "$archive" "Tindrel Test.app"
index=0
while size=$(stat -c %s "$archive") && ((size < target)); do
  missing=$((target - size))
  chunk=$((missing < 8000000 ? missing : 8000000))
  head -c "$chunk" /dev/urandom >"$bundle/Contents/Resources/padding-$index.bin"
  index=$((index + 1))
  tar -C "$work" -czf "$archive" "Tindrel Test.app"
done
size=$(stat -c %s "$archive")
minisign -G -W -f -p "$work/key.pub" -s "$work/key.sec" </dev/null >/dev/null
minisign -S -s "$work/key.sec" -m "$archive" -x "$archive.sig" >/dev/null
printf 'archive: %.1f MB (%d bytes), bundle %s\n' "$(awk -v b="$size" 'BEGIN { print b / 1e6 }')" "$size" \
  "$(du -sh "$bundle" | cut -f1)"

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: >"$work/ours.txt"
: >"$work/tools.txt"
for round in $(seq 0 "$rounds"); do
  rm -rf "$work/into" && mkdir "$work/into"
  line=$("$bench" --archive "$archive" --signature "$archive.sig" --pubkey "$work/key.pub" --into "$work/into")
  [[ $line =~ read_ms=([0-9.]+).*verify_ms=([0-9.]+)\ unpack_ms=([0-9.]+) ]] || { echo "update_bench: $line" >&2; exit 1; }
  ours=$(awk -v r="${BASH_REMATCH[1]}" -v v="${BASH_REMATCH[2]}" -v u="${BASH_REMATCH[3]}" 'BEGIN { printf "%.1f", r + v + u }')

  rm -rf "$work/into" && mkdir "$work/into"
  start=$(now_ms)
  minisign -Vm "$archive" -x "$archive.sig" -p "$work/key.pub" -q
  tar -xzf "$archive" -C "$work/into"
  end=$(now_ms)
  tools=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  # Round 0 only warms the page cache.
  if ((round > 0)); then
    echo "$ours ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}" >>"$work/ours.txt"
    echo "$tools" >>"$work/tools.txt"
  fi
done
rm -rf "$work/into"
ours_ms=$(cut -d' ' -f1 "$work/ours.txt" | median)
verify_ms=$(cut -d' ' -f2 "$work/ours.txt" | median)
unpack_ms=$(cut -d' ' -f3 "$work/ours.txt" | median)
tools_ms=$(median <"$work/tools.txt")
ratio=$(awk -v a="$ours_ms" -v b="$tools_ms" 'BEGIN { printf "%.3f", a / b }')
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "within target" : "OVER TARGET" }'; }
echo "verify + unpack, $rounds rounds alternating (medians):"
echo "  updater: $ours_ms ms (read into memory, verify $verify_ms ms, unpack $unpack_ms ms)"
echo "  minisign -Vm + tar xzf: $tools_ms ms"
echo "  ratio updater / tools: $ratio (target <= 1.0: $(verdict "$ratio" 1.0))"

# Peak memory of a whole update: the archive downloaded over HTTPS into memory, verified, unpacked.
if [ -f "$pki/server.pem" ]; then
  printf '{"/update.tar.gz":{"status":200,"bodyFile":"%s"}}' "$archive" >"$work/routes.json"
  printf '{"listeners":[{"name":"update","cert":"%s","key":"%s"}],"routes":"%s","requests":"%s"}' \
    "$pki/server.pem" "$pki/server.key" "$work/routes.json" "$work/requests.jsonl" >"$work/server.json"
  mkfifo "$work/server-in"
  node tests/update/support/update-server.mjs "$work/server.json" <"$work/server-in" >"$work/server.out" &
  server_pid=$!
  exec 9>"$work/server-in"
  for _ in $(seq 100); do grep -q ports "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(node -p 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).ports.update' "$work/server.out")
  mkdir "$work/into"
  line=$("$bench" --archive "$archive" --signature "$archive.sig" --pubkey "$work/key.pub" --into "$work/into" \
    --url "https://127.0.0.1:$port/update.tar.gz" --ca "$pki/ca.pem")
  exec 9>&-
  [[ $line =~ download_ms=([0-9.]+).*peak_rss_kb=([0-9]+)\ base_rss_kb=([0-9]+) ]] || { echo "update_bench: $line" >&2; exit 1; }
  peak_kb=${BASH_REMATCH[2]}
  allowed_kb=$((size / 1024 + 32 * 1024))
  printf 'whole update over HTTPS from 127.0.0.1: download %s ms; peak RSS %.1f MB (the process alone %.1f MB); target <= archive + 32 MB = %.1f MB: %s\n' \
    "${BASH_REMATCH[1]}" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="${BASH_REMATCH[3]}" 'BEGIN { print k / 1024 }')" "$(awk -v k="$allowed_kb" 'BEGIN { print k / 1024 }')" \
    "$(verdict "$peak_kb" "$allowed_kb")"
else
  echo "no test CA in $pki (configure the build with tests/update); peak memory over HTTPS not measured" >&2
fi
rm -rf "$work"/into "$bundle"

TINDREL_BUILD_DIR=$build TINDREL_APP=$app node --test-reporter=dot bench/update/startup-check.mjs
