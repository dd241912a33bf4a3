#!/usr/bin/env bash
# Re-records the road's goldens (tests/testdata/road): the timeline at each display size from the
# road's taps (taps.txt, points of the screens' workspace), the screen trace the road gives, and the
# pictures named in frames.txt; then shows what changed.
# Usage: scripts/record_road.sh [build folder, default build]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
DATA="$ROOT/tests/testdata/road"
FRAMES=1430
cmake --build "$BUILD" --parallel "${PLINTH_JOBS:-3}" --target grave-runner content

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
for LAYOUT in 480x320 568x320 1024x768; do
    W="${LAYOUT%x*}"
    H="${LAYOUT#*x}"
    # The workspace keeps its proportions and fills the display's width or height, in the middle of a
    # wider display and at the top of a taller one; a point may be placed from the display's right
    # edge ("right X Y") or its bottom ("bY").
    awk -v w="$W" -v h="$H" '
        BEGIN { s = w / 480.0; if (h / 320.0 < s) s = h / 320.0 }
        /^#/ || NF == 0 { next }
        {
            mode = ""; i = 2
            if ($2 == "right") { mode = $2; i = 3 }
            x = $i; y = $(i + 1)
            if (substr(y, 1, 1) == "b") y = h / s - substr(y, 2)
            if (mode == "right") x = w / s - x
            else x = x + (w / s - 480) / 2
            printf "%d touch down 0 %.4f %.4f\n%d touch up 0\n", $1, x * s / w, y * s / h, $1 + 2
        }' "$DATA/taps.txt" >"$DATA/timeline_$LAYOUT.txt"
    SHOTS=()
    while read -r NAME FRAME; do
        [ -z "$NAME" ] || [ "${NAME:0:1}" = "#" ] && continue
        SHOTS+=(--save-frame "$FRAME:$WORK/${NAME}_$LAYOUT.png")
    done <"$DATA/frames.txt"
    # The tests' runs get no ads unless they ask for them (tests/run_program.h), and so does this one.
    ALSOFT_DRIVERS=null "$BUILD/game/grave-runner" --headless --layout "$LAYOUT" --frames "$FRAMES" \
        --platform-sandbox "$ROOT/tests/testdata/sandbox/no_ads.json" \
        --frame-interval 0.016666 --timeline "$DATA/timeline_$LAYOUT.txt" --screen-trace "$WORK/trace_$LAYOUT.txt" \
        --documents "$WORK/documents_$LAYOUT" --caches "$WORK/caches_$LAYOUT" "${SHOTS[@]}" \
        >"$WORK/output_$LAYOUT.txt" 2>&1
done
# A wider display shows more of the level, so the hero's death, and what follows it, comes at
# another frame: each size keeps its own trace.
for LAYOUT in 480x320 568x320 1024x768; do
    cp "$WORK/trace_$LAYOUT.txt" "$DATA/trace_$LAYOUT.txt"
done
rm -f "$DATA"/*.png
cp "$WORK"/*.png "$DATA/"
cd "$ROOT"
git status --short tests/testdata/road
git diff --stat -- tests/testdata/road || true
