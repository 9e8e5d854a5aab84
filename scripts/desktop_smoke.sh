#!/usr/bin/env bash
# Starts build/Orvexwx on a virtual X server with a window manager and checks
# what a user sees: the title, the maximised window, the About box on F1, and
# a clean exit (status 0) when the window is closed with Alt+F4.
# Needs xvfb-run, openbox and xdotool; a screenshot is left in
# build/desktop_smoke.png when ImageMagick's import is there.
#   ./scripts/desktop_smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in xvfb-run openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done
[ -x build/Orvexwx ] || { echo "build/Orvexwx is missing: build first" >&2; exit 1; }

if [ "${1:-}" != "--inside" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside
fi

fail() { echo "FAIL: $*" >&2; kill "$APP" 2>/dev/null || true; kill "$WM" 2>/dev/null || true; exit 1; }
wait_for() {  # title regex
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

openbox >/dev/null 2>&1 &
WM=$!
sleep 1
build/Orvexwx >build/desktop_smoke.log 2>&1 &
APP=$!

WIN=$(wait_for '^ORVEX - Untitled Project$') || fail "no window titled 'ORVEX - Untitled Project'"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WIN")"
[ "$WIDTH" -ge 1200 ] && [ "$HEIGHT" -ge 900 ] || fail "window is ${WIDTH}x${HEIGHT}, not maximised"
command -v import >/dev/null && import -window root build/desktop_smoke.png

xdotool windowactivate --sync "$WIN"
xdotool mousemove 200 138 click 1  # the first setting field
sleep 0.5
xdotool key F1
ABOUT=$(wait_for '^ORVEX info$') || fail "F1 opened no About box"
xdotool windowactivate --sync "$ABOUT" key Return
sleep 1

xdotool windowactivate --sync "$WIN" key alt+F4
for _ in $(seq 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP" 2>/dev/null && fail "the program did not end after Alt+F4"
set +e
wait "$APP"
STATUS=$?
set -e
kill "$WM" 2>/dev/null || true
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
echo "desktop smoke test passed"
