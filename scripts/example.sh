#!/usr/bin/env bash
# Installs what is missing, builds Orvex and runs the console program on the
# bundled example project; the results are written beside the project file.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/Orvex ]; then
  echo "The console program Orvex is not built yet; the engine library and tests were built." >&2
  exit 1
fi
project=examples/shoebox/shoebox.txt
status=0
build/Orvex "$project" || status=$?
folder=$(dirname "$project")
echo
echo "Results of $project are in $folder/:"
shopt -s nullglob
results=("$folder"/SIM-INFO.tx[t] "$folder"/RESULTS-INFO.tx[t] "$folder"/report.tx[t] "$folder"/LostRays.tx[t] \
         "$folder"/S[0-9]*.txt "$folder"/PARAMS-*.txt "$folder"/RAYS*.txt "$folder"/HITS*.txt "$folder"/*.wav)
if [ ${#results[@]} -gt 0 ]; then
  ls -l "${results[@]}"
else
  echo "  (no result files)"
fi
exit "$status"
