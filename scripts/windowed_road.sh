#!/usr/bin/env bash
# Plays the road in a window under Xvfb, the way a player would: the program runs at 480x320 with
# its screen trace, and each tap of tests/testdata/road/taps.txt is clicked with xdotool once the
# screen it is meant for has appeared in the trace. Ends with the screens shown and removed, the
# state switches and the tutorial's steps, in order, held against the headless road's trace (frame numbers aside). On the way
# the program is asked (SIGUSR1) for a picture of each screen the headless road keeps one of; they
# are kept in the work folder's "screenshots".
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
SHOTS="$WORK/screenshots"
rm -rf "$SHOTS"
mkdir -p "$SHOTS"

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

# Asks the program for a picture of its next frame and keeps it under the headless road's name for
# that screen; the program prints the path once the file is whole.
shot() {
    local name="$1" before now
    before="$(grep -c " saved to " "$WORK/output.txt" || true)"
    kill -USR1 "$PROGRAM"
    for _ in $(seq 1 200); do
        now="$(grep -c " saved to " "$WORK/output.txt" || true)"
        if [ "$now" -gt "$before" ]; then
            mv "$(grep " saved to " "$WORK/output.txt" | tail -n 1 | sed 's/.* saved to //')" "$SHOTS/$name.png"
            return 0
        fi
        sleep 0.05
    done
    echo "windowed_road: the program saved no picture of $name" >&2
    exit 1
}

# The title shows beneath the splash; the splash's cards take three seconds.
wait_for " show TitleScreen$"
sleep 0.4
shot card_b
sleep 1.9
shot card_a
sleep 1.3
shot title
click 150 160
# A first launch: the hero greets twice; his welcome, read through, does not come again when the
# settings close.
wait_for " step evt_1_menu_1$"
sleep 0.8
shot menu
click 240 160
wait_for " step evt_1_menu_2$"
sleep 0.5
shot lesson
click 240 160
wait_for " trigger OnRufusPopupDismissed$"
sleep 0.3
click 446 285
wait_for " show SettingsScreen$"
sleep 0.6
shot settings
click 145 90
wait_for " trigger MusicPressed$"
sleep 0.3
click 446 34
wait_for " trigger SettingsClosed$"
sleep 0.8
shot menu_free
click 380 150
wait_for " show PlayScreen$"
sleep 0.6
shot play_screen
sleep 0.2
click 240 235
wait_for " state 1$"
sleep 0.4
shot in_game
sleep 0.2
click 456 22
wait_for " show Pause$"
sleep 0.5
shot pause
click 156 166
# The resume countdown's "two", between one and two seconds after the pause menu has gone.
wait_for " remove Pause$"
sleep 1.3
shot countdown_two
wait_for " show EndScreen$"
sleep 0.4
shot death_dialog
sleep 2.1
shot end_screen_collect
click 240 270
wait_for " show MainMenu$" 2
wait_for " step evt_1_retry_1$"
sleep 1.5
shot menu_again
click 240 160
wait_for " step TutePlayLevel1$"
sleep 0.7
shot lesson_again
kill -TERM "$PROGRAM"
STATUS=0
wait "$PROGRAM" || STATUS=$?
trap - EXIT

screens() { awk '$2 == "show" || $2 == "remove" || $2 == "state" || $2 == "step" { print $2, $3 }' "$1"; }
if ! diff <(screens "$DATA/trace_480x320.txt") <(screens "$TRACE") >"$WORK/screens.diff"; then
    echo "windowed_road: the window's screens differ from the headless road's:" >&2
    cat "$WORK/screens.diff" >&2
    exit 1
fi
for name in $(awk '!/^#/ && NF == 2 { print $1 }' "$DATA/frames.txt"); do
    if [ ! -s "$SHOTS/$name.png" ]; then
        echo "windowed_road: no picture of $name in $SHOTS" >&2
        exit 1
    fi
    # The PNG header's width and height: the window's whole view, as the headless road's pictures.
    size="$(od -An -tu1 -j16 -N8 "$SHOTS/$name.png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')"
    if [ "$size" != "480x320" ]; then
        echo "windowed_road: the picture of $name is $size, not 480x320" >&2
        exit 1
    fi
done
echo "windowed_road: the road's screens in order, exit status $STATUS; trace in $TRACE, pictures in $SHOTS"
exit "$STATUS"
