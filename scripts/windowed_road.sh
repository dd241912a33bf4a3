#!/usr/bin/env bash
# Plays the road in a window under Xvfb, the way a player would: the program runs at 480x320 with
# its screen trace, and each tap of tests/testdata/road/taps.txt is clicked with xdotool once the
# screen it is meant for has appeared in the trace. Ends with the screens shown and removed and the
# state switches, in order, held against the headless road's trace (frame numbers aside).
# Usage: scripts/windowed_road.sh [build folder, default build] [work folder, default a new one]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
WORK="${2:-$(mktemp -d)}"
mkdir -p "$WORK"
DATA="$ROOT/tests/testdata/road"
TRACE="$WORK/trace.txt"

ALSOFT_DRIVERS=null "$BUILD/game/grave-runner" --layout 480x320 --screen-trace "$TRACE" \
    --documents "$WORK/documents" --caches "$WORK/caches" >"$WORK/output.txt" 2>&1 &
PROGRAM=$!
trap 'kill "$PROGRAM" 2>/dev/null || true' EXIT

# Waits until the trace holds LINES lines matching the pattern (the program writes it line by line).
wait_for() {
    local pattern="$1" count="${2:-1}"
    for _ in $(seq 1 600); do
        if [ -f "$TRACE" ] && [ "$(grep -c -- "$pattern" "$TRACE" || true)" -ge "$count" ]; then
            return 0
        fi
        sleep 0.05
    done
    echo "windowed_road: \"$pattern\" never appeared; the trace:" >&2
    cat "$TRACE" >&2 || true
    exit 1
}

WINDOW="$(xdotool search --sync --onlyvisible --pid "$PROGRAM" | head -n 1)"
click() {
    xdotool mousemove --window "$WINDOW" "$1" "$2" mousedown 1
    sleep 0.05
    xdotool mouseup 1
}

# The title shows beneath the splash; the splash's cards take three seconds.
wait_for " show TitleScreen$"
sleep 3.5
click 150 160
wait_for " remove TitleScreen$"
sleep 1
click 380 150
wait_for " show PlayScreen$"
sleep 0.8
click 240 235
wait_for " state 1$"
sleep 0.6
click 456 22
wait_for " show Pause$"
sleep 0.6
click 156 166
wait_for " show EndScreen$"
sleep 2.5
click 240 270
wait_for " show MainMenu$" 2
sleep 0.5
kill -TERM "$PROGRAM"
STATUS=0
wait "$PROGRAM" || STATUS=$?
trap - EXIT

screens() { awk '$2 == "show" || $2 == "remove" || $2 == "state" { print $2, $3 }' "$1"; }
if ! diff <(screens "$DATA/trace_480x320.txt") <(screens "$TRACE") >"$WORK/screens.diff"; then
    echo "windowed_road: the window's screens differ from the headless road's:" >&2
    cat "$WORK/screens.diff" >&2
    exit 1
fi
echo "windowed_road: the road's screens in order, exit status $STATUS; trace in $TRACE"
exit "$STATUS"
