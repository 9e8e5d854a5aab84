#!/usr/bin/env bash
# Installs what is missing, builds Orvex and runs every test.
#   ./scripts/test.sh              normal build in build/
#   ./scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   ./scripts/test.sh --tsan       ThreadSanitizer build in build-tsan/ (thread tests only)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
BUILD=build
CMAKE_ARGS=()
CTEST_ARGS=()
case "${1:-}" in
  --sanitize) BUILD=build-asan; CMAKE_ARGS+=(-DORVEX_SANITIZE=ON -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_DESKTOP=OFF) ;;
  --tsan) BUILD=build-tsan; CMAKE_ARGS+=(-DORVEX_TSAN=ON -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_DESKTOP=OFF); CTEST_ARGS+=(-R "Thread|Simulation|Worker") ;;
  "") ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac
JOBS=$(nproc)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
cd "$BUILD"
# The window tests (label "gui") need an X display: without one they run on a
# virtual X server.
RUN=()
if [ -z "${DISPLAY:-}" ]; then
  RUN=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
"${RUN[@]}" ctest --output-on-failure -j "$JOBS" "${CTEST_ARGS[@]}"
