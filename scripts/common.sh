# Shared by run.sh and test.sh: configure and build one build folder.
# Usage: [PLINTH_BUILD_TARGET=<target>] plinth_build <build dir> [extra cmake arguments...]
# PLINTH_BUILD_TARGET builds one target and what it needs instead of everything.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${PLINTH_JOBS:-$(nproc)}"

plinth_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$JOBS" ${PLINTH_BUILD_TARGET:+--target "$PLINTH_BUILD_TARGET"}
}
