#!/usr/bin/env bash
# Installs what is missing, builds Orvex and runs the console program on the bundled example project.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/Orvex ]; then
  echo "The console program Orvex is not built yet; the engine library and tests were built." >&2
  exit 1
fi
exec build/Orvex examples/shoebox/shoebox.txt
