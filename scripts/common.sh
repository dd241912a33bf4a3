# Shared by run.sh and test.sh: configure and build one build folder.
# Usage: [PLINTH_BUILD_TARGET=<target>] plinth_build <build dir> [extra cmake arguments...]
# PLINTH_BUILD_TARGET builds one target and what it needs instead of everything.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${PLINTH_JOBS:-$(nproc)}"

# The compiler cache serves the test programs' precompiled headers only when it checks the headers a
# compile reads and not the macros or time stamps a header could hold, which ours do not use. (No
# base folder: the cache would hand the compiler relative paths, and the tests that find their data
# beside their source through the file's own name would look in the wrong place.)
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

plinth_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$JOBS" ${PLINTH_BUILD_TARGET:+--target "$PLINTH_BUILD_TARGET"}
}
