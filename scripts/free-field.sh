#!/usr/bin/env bash
# Runs build/Orvex on a source in a free field (a project without planes) and
# prints what receivers 1 m from it read, so that the README's figures on the
# level at 1 m can be made again: the overall level (the Global column of the
# SPL row of PARAMS-S00n-R001.txt) and each octave's level below the source's
# level at 1 m L, for band levels all 0 dB (white) and for the tilt
# 12 9 6 3 0 -3 -6 -9 -12 dB, beside what the bands' widths give for white
# noise to 22 050 Hz.
# The sources (L = 90 dB, OMNI) stand at the origin; one run per receiver
# radius (OMNI, 1 m away along +x). 20 C, 50 %, 1 atm, 44100 Hz, MAX_TIME 0.5 s.
#
#   ./scripts/free-field.sh [rays]     default: 80000
# Environment: RADII (receiver radii in m, default "0.2 0.3 0.5"; up to 0.9), ORVEX
# (default build/Orvex), ORVEX_THREADS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
ORVEX=$(realpath "${ORVEX:-build/Orvex}")
[ -x "$ORVEX" ] || { echo "No console program at $ORVEX: build it first (cmake --build build --target Orvex)." >&2; exit 1; }
[ $# -le 1 ] || { echo "Usage: $0 [rays]" >&2; exit 1; }
export ORVEX_THREADS=${ORVEX_THREADS:-2}
rays=${1:-80000}
RADII=${RADII:-"0.2 0.3 0.5"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

project() {  # radius
  cat <<EOF
<ENVIRONMENT>
TEMPERATURE = 20.0
PRESSURE = 1.0
HUMIDITY = 50
</ENVIRONMENT>
<SIMULATION>
MAX_TIME = 0.5
SAMPLE_RATE = 44100
AURALIZATION = 0
SAVE_LOST_RAYS = 0
</SIMULATION>
<LAYERS::SOURCE>
WHITE OMNI 0 0 0 0 0 0 0 0 0
TILTED OMNI 12 9 6 3 0 -3 -6 -9 -12
</LAYERS::SOURCE>
<SOURCES>
0 0 0 $rays 0 0 90 WHITE NONE
0 0 0 $rays 0 0 90 TILTED NONE
</SOURCES>
<LAYERS::RECEIVER>
MIC OMNI
</LAYERS::RECEIVER>
<RECEIVERS>
1 0 0 $1 0 MIC
</RECEIVERS>
EOF
}

# The overall level, then each octave's level below L = 90 dB; "-" for a
# value the table does not give.
levels() {  # params-file label
  awk -v label="$2" '
    $1 == "SPL(dB)" { for (b = 0; b < 10; b++) spl[b] = $(b + 2) }
    END {
      printf "%-24s %7s", label, spl[9]
      for (b = 0; b < 9; b++) {
        if (spl[b] == "-" || spl[b] == "") printf " %5s", "-"
        else printf " %5.1f", 90 - spl[b]
      }
      printf "\n"
    }' "$1"
}

echo "Free field; sources of L = 90 dB at the origin, receivers 1 m away; $rays rays; ORVEX_THREADS=$ORVEX_THREADS"
printf "%-24s %7s %5s %5s %5s %5s %5s %5s %5s %5s %5s\n" "" "overall" 63 125 250 500 1k 2k 4k 8k 16k
# White noise to 22 050 Hz: each octave's share of the power is its width.
awk 'BEGIN {
  printf "%-24s %7s", "white, by band widths", "90.00"
  for (b = 0; b < 9; b++) {
    fc = 62.5 * 2 ^ b; hi = fc * sqrt(2); if (hi > 22050) hi = 22050
    printf " %5.1f", -10 * log((hi - fc / sqrt(2)) / 22050) / log(10)
  }
  printf "\n"
}'
for r in $RADII; do
  dir="$work/r$r"
  mkdir -p "$dir"
  project "$r" >"$dir/free.txt"
  if ! (cd "$dir" && "$ORVEX" free.txt >run.log 2>&1 </dev/null); then
    echo "The run of radius $r m failed; its output ends:" >&2
    tail -20 "$dir/run.log" >&2
    exit 1
  fi
  levels "$dir/PARAMS-S001-R001.txt" "white, radius $r m"
  levels "$dir/PARAMS-S002-R001.txt" "tilted, radius $r m"
done
