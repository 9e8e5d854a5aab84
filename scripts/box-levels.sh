#!/usr/bin/env bash
# Runs build/Orvex on a box whose surfaces absorb the same in every band and
# compares what two receivers get with classical room acoustics, so that the
# figures the README gives can be made again:
#   - each band's level (the SPL row of PARAMS-S001-R00n.txt) minus the level
#     of direct sound through air plus the diffuse field's 4/R of the source's
#     band power (R = S a / (1 - a), a the mean absorption with the air's);
#   - each band's T30 (the T30 row) against Eyring's reverberation time, air
#     absorption included (Sabine's is printed too).
# The source (90 dB at 1 m, OMNI, all band levels 0 dB: white) stands at
# (2, 2, 1.4), off the box's planes of symmetry; the receivers (OMNI, 0.3 m
# radius) at (2.8, 2.7, 1.2) and (5.5, 3.2, 1.2), 1.08 m and 3.71 m from it.
# 20 C, 50 %, 1 atm, 44100 Hz, automatic clustering order. Each run lasts
# MAX_TIME (default 2 s); when its tables hold "-" where a value is reported
# (the response ended before the decay), it is made again with the MAX_TIME
# the console names as holding them (else twice as long), up to LONGEST (s,
# default 60), and the lengths are told. A value still missing is printed "-".
#
#   ./scripts/box-levels.sh [rays ...]      default: 20000 80000
# Environment: BOX (length, width, height in m, default "7 5 3"), ALPHAS
# (absorption coefficients, default "0.1 0.3"), FLOOR_ALPHA and CEILING_ALPHA
# (the floor's and the ceiling's own, default: as the other surfaces; the
# references then take the area-weighted mean), DIFFUSE (DIFFUSE_PROCESSING values, default "0 1"), SCATTERING
# (default 0.5; it acts with diffuse processing only), ORVEX (default
# build/Orvex), ORVEX_THREADS (default 2), MAX_TIME (s, default 2.0).
set -euo pipefail
cd "$(dirname "$0")/.."
ORVEX=$(realpath "${ORVEX:-build/Orvex}")
[ -x "$ORVEX" ] || { echo "No console program at $ORVEX: build it first (cmake --build build --target Orvex)." >&2; exit 1; }
export ORVEX_THREADS=${ORVEX_THREADS:-2}
rays=("$@")
[ ${#rays[@]} -gt 0 ] || rays=(20000 80000)
read -r X Y Z <<<"${BOX:-7 5 3}"
ALPHAS=${ALPHAS:-"0.1 0.3"}
FLOOR_ALPHA=${FLOOR_ALPHA:-}
CEILING_ALPHA=${CEILING_ALPHA:-}
DIFFUSE=${DIFFUSE:-"0 1"}
SCATTERING=${SCATTERING:-0.5}
MAX_TIME=${MAX_TIME:-2.0}
LONGEST=${LONGEST:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

project() {  # alpha diffuse rays max-time
  local a=$1 d=$2 n=$3 t=$4 f=${FLOOR_ALPHA:-$1} c=${CEILING_ALPHA:-$1}
  cat <<EOF
<ENVIRONMENT>
TEMPERATURE = 20.0
PRESSURE = 1.0
HUMIDITY = 50
</ENVIRONMENT>
<SIMULATION>
MAX_TIME = $t
STOP_DECAY = -60
SAMPLE_RATE = 44100
MAX_RAYTRAC_REF = -1
SAVE_LATE_RAYS = 0
DIFFUSE_PROCESSING = $d
SAVE_DIFFUSE_RAYS = 0
ARTIFICIAL_TAIL = 0
AURALIZATION = 0
CLUSTER_ORDER = -1
</SIMULATION>
<MATERIALS>
WALL $a $a $a $a $a $a $a $a $a $SCATTERING
FLOOR $f $f $f $f $f $f $f $f $f $SCATTERING
CEILING $c $c $c $c $c $c $c $c $c $SCATTERING
</MATERIALS>
<LAYERS::PLANE>
WALLS WALL
FLOOR FLOOR
CEILING CEILING
</LAYERS::PLANE>
<PLANES>
4 0 0 0 $X 0 0 $X $Y 0 0 $Y 0 FLOOR
4 0 0 $Z 0 $Y $Z $X $Y $Z $X 0 $Z CEILING
4 0 0 0 0 0 $Z $X 0 $Z $X 0 0 WALLS
4 0 $Y 0 $X $Y 0 $X $Y $Z 0 $Y $Z WALLS
4 0 0 0 0 $Y 0 0 $Y $Z 0 0 $Z WALLS
4 $X 0 0 $X 0 $Z $X $Y $Z $X $Y 0 WALLS
</PLANES>
<LAYERS::SOURCE>
SPK OMNI 0 0 0 0 0 0 0 0 0
</LAYERS::SOURCE>
<SOURCES>
2 2 1.4 $n 0 0 90 SPK NONE
</SOURCES>
<LAYERS::RECEIVER>
MIC OMNI
</LAYERS::RECEIVER>
<RECEIVERS>
2.8 2.7 1.2 0.3 0 MIC
5.5 3.2 1.2 0.3 0 MIC
</RECEIVERS>
EOF
}

# One receiver's table against the references: level differences (dB), T30
# against Eyring (%), T30 and Eyring's time (s).
compare() {  # alpha distance params-file label
  awk -v wall="$1" -v floor="${FLOOR_ALPHA:-$1}" -v ceiling="${CEILING_ALPHA:-$1}" -v X="$X" -v Y="$Y" -v Z="$Z" -v r="$2" -v label="$4" '
    function iso_db_per_m(f,   T, T0, T01, C, h, frO, frN) {  # ISO 9613-1, 20 C, 50 %, 1 atm
      T = 293.15; T0 = 293.15; T01 = 273.16
      C = -6.8346 * (T01 / T) ^ 1.261 + 4.6151
      h = 50 * 10 ^ C
      frO = 24 + 4.04e4 * h * (0.02 + h) / (0.391 + h)
      frN = (T / T0) ^ (-0.5) * (9 + 280 * h * exp(-4.170 * ((T / T0) ^ (-1 / 3) - 1)))
      return 8.686 * f * f * (1.84e-11 * sqrt(T / T0) + (T / T0) ^ (-2.5) * \
             (0.01275 * exp(-2239.1 / T) / (frO + f * f / frO) + 0.1068 * exp(-3352.0 / T) / (frN + f * f / frN)))
    }
    BEGIN {
      V = X * Y * Z; S = 2 * (X * Y + X * Z + Y * Z); PI = atan2(0, -1); covered = 0
      alpha = ((floor + ceiling) * X * Y + wall * (S - 2 * X * Y)) / S
      for (b = 0; b < 9; b++) {
        fc = 62.5 * 2 ^ b; hi = fc * sqrt(2); if (hi > 22050) hi = 22050
        w[b] = hi - fc / sqrt(2); covered += w[b]
        m[b] = iso_db_per_m(fc) / (10 / log(10))
      }
      for (b = 0; b < 9; b++) {
        a = alpha + 4 * m[b] * V / S
        R = S * a / (1 - a)
        level[b] = 90 + 10 * log(w[b] / covered * (exp(-m[b] * r) / (r * r) + 16 * PI / R)) / log(10)
        eyring[b] = 0.161 * V / (-S * log(1 - alpha) + 4 * m[b] * V)
        sabine[b] = 0.161 * V / (S * alpha + 4 * m[b] * V)
      }
    }
    # A value the table does not give ("-") stays "-".
    function given(v) { return v != "-" && v != "" }
    $1 == "T30(s)" { for (b = 0; b < 9; b++) t30[b] = $(b + 2) }
    $1 == "SPL(dB)" { for (b = 0; b < 9; b++) spl[b] = $(b + 2) }
    END {
      printf "%-36s level-theory dB", label
      for (b = 0; b < 9; b++) if (given(spl[b])) printf " %5.1f", spl[b] - level[b]; else printf " %5s", "-"
      printf "\n%-36s T30/Eyring-1 %% ", label
      for (b = 0; b < 9; b++) if (given(t30[b])) printf " %5.0f", 100 * (t30[b] / eyring[b] - 1); else printf " %5s", "-"
      printf "\n%-36s T30 s          ", label
      for (b = 0; b < 9; b++) if (given(t30[b])) printf " %5.2f", t30[b]; else printf " %5s", "-"
      printf "\n%-36s Eyring s       ", label
      for (b = 0; b < 9; b++) printf " %5.2f", eyring[b]
      printf "\n%-36s Sabine s       ", label
      for (b = 0; b < 9; b++) printf " %5.2f", sabine[b]
      printf "\n"
    }' "$3"
}

# Whether a table of the run in folder $1 holds "-" in a row the comparison
# reports.
missing() {
  awk '$1 == "T30(s)" || $1 == "SPL(dB)" { for (b = 2; b <= 10; b++) if ($b == "-") found = 1 }
       END { exit !found }' "$1"/PARAMS-S001-R00[12].txt
}

echo "$X m x $Y m x $Z m box${FLOOR_ALPHA:+, floor absorbing $FLOOR_ALPHA}${CEILING_ALPHA:+, ceiling absorbing $CEILING_ALPHA}; source (2, 2, 1.4), 90 dB, white;" \
     "receivers of 0.3 m at 1.08 m and 3.71 m; scattering $SCATTERING; ORVEX_THREADS=$ORVEX_THREADS"
printf "%-36s %-15s %5s %5s %5s %5s %5s %5s %5s %5s %5s\n" "" "band (Hz)" 63 125 250 500 1k 2k 4k 8k 16k
for a in $ALPHAS; do
  for d in $DIFFUSE; do
    for n in "${rays[@]}"; do
      dir="$work/a$a-d$d-n$n"
      t=$MAX_TIME
      while :; do
        rm -rf "$dir"
        mkdir -p "$dir"
        project "$a" "$d" "$n" "$t" >"$dir/box.txt"
        if ! (cd "$dir" && "$ORVEX" box.txt >run.log 2>&1 </dev/null); then
          echo "The run of alpha $a, DIFFUSE_PROCESSING $d, $n rays failed; its output ends:" >&2
          tail -20 "$dir/run.log" >&2
          exit 1
        fi
        missing "$dir" || break
        longer=$(sed -n 's/^MAX_TIME = \([0-9.]*\) would hold them.*/\1/p' "$dir/run.log" | tail -1)
        longer=$(awk -v l="$longer" -v t="$t" 'BEGIN { print (l + 0 > t + 0) ? l : 2 * t }')
        if awk -v l="$longer" -v m="$LONGEST" 'BEGIN { exit !(l > m + 0) }'; then
          echo "alpha $a diffuse $d $n rays: values are missing at MAX_TIME $t s; no longer run is made."
          break
        fi
        echo "alpha $a diffuse $d $n rays: values are missing at MAX_TIME $t s; run again at $longer s."
        t=$longer
      done
      compare "$a" 1.082 "$dir/PARAMS-S001-R001.txt" "alpha $a diffuse $d $n rays, 1.08 m"
      compare "$a" 3.705 "$dir/PARAMS-S001-R002.txt" "alpha $a diffuse $d $n rays, 3.71 m"
    done
  done
done
