#!/usr/bin/env bash
# The native suite, the fuzz targets' corpora and the window tests on clang
# builds with AddressSanitizer and UndefinedBehaviorSanitizer. Builds what it
# needs in build/sanitize and build/sanitize-automation (or SANITIZE_BUILD and
# SANITIZE_BUILD-automation).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
ui=${TINDREL_UI_BUILD_DIR:-$root/ui/build}
jobs=${JOBS:-$(nproc)}
build=${SANITIZE_BUILD:-build/sanitize}
automation=$build-automation
reports=$root/$build/reports

configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTINDREL_SANITIZE=ON -DTINDREL_WARNINGS_AS_ERRORS=ON -DTINDREL_UI_BUILD_DIR="$ui" "${@:2}" >/dev/null
}
set -e
configure "$build"
cmake --build "$build" -j "$jobs"
tools/bundle.sh "$build" "$build/Tindrel Test.app"
configure "$automation" -DTINDREL_AUTOMATION=ON
cmake --build "$automation" -j "$jobs" --target tindrel-desktop tindrel-write-info-plist
tools/bundle.sh "$automation" "$automation/Tindrel Test.app"
set +e

# Every report also goes to a file, so one from a process whose output nobody
# reads (the app under WebDriver, a detached engine) still fails the run.
# Leak checks stay on for the app too: it leaves through _exit and makes the
# check itself, and what fontconfig, JavaScriptCore and libdbus keep until exit
# is suppressed by library. alloc_dealloc_mismatch stays on as well: none shows
# in GTK, and WebKit's own allocator takes its memory from mmap, out of the
# sanitizer's sight (its web process is not ours and not instrumented at all).
rm -rf "$reports"
mkdir -p "$reports"
common="log_path=$reports/report:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="$common:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0"

status=0
echo "--- native suite"
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1
echo "--- window tests"
TINDREL_APP="$root/$build/Tindrel Test.app" TINDREL_AUTOMATION_APP="$root/$automation/Tindrel Test.app" \
  node --test --test-concurrency=2 tests/window/ || status=1

if compgen -G "$reports/report.*" >/dev/null; then
  echo "Sanitizer reports:"
  for report in "$reports"/report.*; do
    echo "--- $report"
    cat "$report"
  done
  status=1
fi
exit $status
