#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice (a plain
# build and one under AddressSanitizer + UndefinedBehaviorSanitizer), checks the
# install tree and the Debian package, then runs every fuzz target for a few
# seconds. Starts its own D-Bus session bus and virtual X display, and stops them
# on the way out.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
jobs="$(nproc)"
fuzz_seconds="${WC_FUZZ_SECONDS:-5}"

cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
}
trap cleanup EXIT

# shellcheck source=session.sh
source "$top/scripts/session.sh"
# A private session bus for the cross-instance messages.
start_session_bus
# A virtual X display for the real-window tests.
start_virtual_display

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp"

run_suite() {
  local dir="$1"; shift
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 120)
}

echo "== plain build =="
run_suite "$top/build-test" -DWC_BENCH=ON
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
run_suite "$top/build-asan" -DWC_SANITIZE=ON -DWC_BENCH=OFF

echo "== install tree and Debian package =="
"$top/scripts/check-install.sh"

echo "== fuzz targets (${fuzz_seconds}s each) =="
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWC_FUZZ=ON -DWC_TESTS=OFF -DWC_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs" --target wc_fuzzers
fuzzers=$(cat "$top/build-fuzz/fuzzers.txt" 2>/dev/null || true)
for f in $fuzzers; do
  corpus="$top/fuzz/corpus/$f"
  mkdir -p "$top/build-fuzz/corpus/$f"
  args=("$top/build-fuzz/corpus/$f")
  [ -d "$corpus" ] && args+=("$corpus")
  echo "-- $f"
  "$top/build-fuzz/bin/$f" -max_total_time="$fuzz_seconds" -print_final_stats=0 "${args[@]}" 2>&1 | tail -n 2
done
echo "all test stages passed"
