#!/usr/bin/env bash
# Installs what is missing, builds Orvex and runs every test.
#   ./scripts/test.sh              normal build in build/
#   ./scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   ./scripts/test.sh --tsan       ThreadSanitizer build in build-tsan/ (thread
#                                  tests and the window tests)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
MODE=${1:-}
BUILD=build
CMAKE_ARGS=()
case "$MODE" in
  --sanitize) BUILD=build-asan; CMAKE_ARGS+=(-DORVEX_SANITIZE=ON -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_DESKTOP=ON) ;;
  --tsan) BUILD=build-tsan; CMAKE_ARGS+=(-DORVEX_TSAN=ON -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_DESKTOP=ON) ;;
  "") ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac
JOBS=$(nproc)
SUPP="$PWD/scripts"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
cd "$BUILD"
# The window tests (label "gui") need an X display: without one they run on a
# virtual X server, wide enough for the tests that lay the main window out at
# 1366 x 730.
RUN=()
if [ -z "${DISPLAY:-}" ]; then
  RUN=(xvfb-run -a -s "-screen 0 1400x1050x24")
fi
STATUS=0
case "$MODE" in
  "")
    "${RUN[@]}" ctest --output-on-failure -j "$JOBS" || STATUS=1 ;;
  --sanitize)
    "${RUN[@]}" ctest --output-on-failure -j "$JOBS" -LE gui || STATUS=1
    # The window tests load GTK, fontconfig, D-Bus and the GL driver, which
    # are not instrumented: their own allocations are not reported
    # (lsan-desktop.supp names only those libraries). Thread-local storage is
    # not scanned for pointers (use_tls=0): the leak checker's walk through
    # the threads' TLS blocks crashes now and then in these processes; what
    # the dynamic loader keeps there is suppressed instead.
    LSAN_OPTIONS="use_tls=0:suppressions=$SUPP/lsan-desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
      "${RUN[@]}" ctest --output-on-failure -j "$JOBS" -L gui || STATUS=1 ;;
  --tsan)
    # Reports from inside GLib, GTK, fontconfig and the GL driver (futex locks
    # that the sanitizer cannot see) are suppressed by library name only.
    export TSAN_OPTIONS="suppressions=$SUPP/tsan-desktop.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
    "${RUN[@]}" ctest --output-on-failure -j "$JOBS" -LE gui -R "Thread|Simulation|Worker" || STATUS=1
    "${RUN[@]}" ctest --output-on-failure -j "$JOBS" -L gui || STATUS=1 ;;
esac
exit $STATUS
