#!/usr/bin/env bash
# Re-records the scripted classic run's goldens (tests/testdata/classic_run): runs the program's
# demonstration once to find the moments worth a picture (the start, the first jump, the first
# kill, the start crate, the death), writes them to frames.txt by the host's frame numbers, then
# has the test rewrite the trace and the pictures, and shows what changed. The same run's first
# jump at 1024x768 (tests/testdata/large_layout) is pictured at the new moment too.
# With --fit the run's jumps are first fitted again to the level (scripts/fit_demo_touches.py), for
# when the content's tuning has changed the level under the script.
# Usage: scripts/record_demo_run.sh [--fit] [build folder, default build]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FIT=0
if [ "${1:-}" = "--fit" ]; then
    FIT=1
    shift
fi
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
DATA="$ROOT/tests/testdata/classic_run"
cmake --build "$BUILD" --parallel "${PLINTH_JOBS:-3}" --target grave-runner classic_run_demo_test large_layout_run_test
if [ "$FIT" = 1 ]; then
    python3 "$ROOT/scripts/fit_demo_touches.py" "$BUILD/game/grave-runner"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
ALSOFT_DRIVERS=null "$BUILD/game/grave-runner" --headless --classic-run --frames 12000 \
    --run-profile "$DATA/profile.json" --run-touches "$DATA/touches.txt" --run-trace "$WORK/trace.txt" \
    --documents "$WORK/documents" --caches "$WORK/caches" >"$WORK/output.txt" 2>&1

# The host's frame of the game frame the run was entered at: the pictures are named by host frames.
read -r GAME HOST < <(sed -n 's/^grave-runner: classic run 1 entered at game frame \([0-9]*\), host frame \([0-9]*\)$/\1 \2/p' "$WORK/output.txt" | head -n 1)
if [ -z "${GAME:-}" ]; then
    echo "record_demo_run: the run was never entered; the program said:" >&2
    tail -n 40 "$WORK/output.txt" >&2
    exit 1
fi

# The moments, by game frame, from the trace: a little after the start; the first frame the hero is
# in the air after a jump touch (state 1, a few frames in); the first kill; the start crate's
# pickup; and a few frames after the death.
awk -v game="$GAME" -v host="$HOST" '
    function keep(name, frame) { if (!(name in seen)) { seen[name] = 1; order[++count] = name; at[name] = frame } }
    $1 == "f" && $2 == game + 30 { keep("start", $2) }
    $1 == "f" && $9 == 1 && !("jump" in seen) { jumping++; if (jumping == 6) keep("jump", $2) }
    $1 == "e" && $3 == "kill" { keep("kill", $2 + 2) }
    $1 == "e" && $3 == "pickup" && $4 == 28 { keep("crate", $2 + 2) }
    $1 == "e" && $3 == "death" { keep("death", $2) }
    END {
        print "# The moments the scripted run is pictured at, by the host frame (scripts/record_demo_run.sh)."
        for (i = 1; i <= count; i++) print order[i], at[order[i]] - game + host
    }' "$WORK/trace.txt" >"$DATA/frames.txt"
echo "record_demo_run: moments (name, host frame):"
grep -v '^#' "$DATA/frames.txt"

rm -f "$DATA"/*.png
(cd "$WORK" && PLINTH_UPDATE_GOLDENS=1 "$BUILD/tests/classic_run_demo_test")
(cd "$WORK" && PLINTH_UPDATE_GOLDENS=1 "$BUILD/tests/large_layout_run_test")

cd "$ROOT"
git add -N tests/testdata/classic_run tests/testdata/large_layout >/dev/null 2>&1 || true
git --no-pager diff --stat -- tests/testdata/classic_run tests/testdata/large_layout
git --no-pager diff -U0 -- tests/testdata/classic_run/trace.txt | head -n 200
