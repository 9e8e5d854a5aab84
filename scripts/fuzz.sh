#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the four readers with clang (build-fuzz/)
# and runs each for a while on a corpus seeded from the project's own files.
#   ./scripts/fuzz.sh            a short smoke run: 10 s per reader
#   ./scripts/fuzz.sh 1200       20 minutes per reader
# Without clang there is nothing to build: the script says so and succeeds.
# Inputs that crash are written to build-fuzz/findings/<reader>/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-10}
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "clang is not installed: the fuzz harnesses are not built."
  exit 0
fi
./scripts/deps.sh
BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_FUZZ=ON \
  -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_DESKTOP=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target fuzz
# Seeds: the example project and the test files of each kind.
seed() {  # reader, file name pattern
  mkdir -p "$BUILD/corpus/$1"
  find examples tests/data -type f -iname "$2" -size -64k -exec cp -f {} "$BUILD/corpus/$1/" \;
}
seed project "*.txt"
seed dxf "*.dxf"
seed daff "*.daff"
seed wav "*.wav"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
STATUS=0
for reader in project dxf daff wav; do
  mkdir -p "$BUILD/findings/$reader"
  echo "== $reader: $SECONDS_EACH s"
  (cd "$BUILD/findings/$reader" && "../../fuzz/fuzz_$reader" -max_total_time="$SECONDS_EACH" -max_len=65536 \
     -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 "../../corpus/$reader") 2>&1 |
    grep -E "^(==|stat::number_of_executed_units|stat::new_units_added|SUMMARY|.*ERROR)" || STATUS=1
  ls "$BUILD/findings/$reader" | grep -qE "^(crash|leak|timeout|oom)-" && { echo "   findings in $BUILD/findings/$reader"; STATUS=1; }
done
exit $STATUS
