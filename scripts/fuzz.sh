#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them over their seed corpora
# (a folder named after the target's source under a "fuzz" folder beside it,
# when there is one) within one fixed time budget: the targets run side by
# side, one a core (each is a single process), and share the budget equally; a
# target is never fuzzed for less than a floor of seconds, so a tree with many
# targets on few cores runs longer rather than fuzzing each for a moment.
# Usage: scripts/fuzz.sh [total seconds, default 240]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

budget="${1:-240}"
bash "$ROOT/scripts/setup.sh" clang

dir="$ROOT/build-fuzz"
CC=clang CXX=clang++ PLINTH_BUILD_TARGET=plinth_fuzz_targets plinth_build "$dir" -DPLINTH_FUZZ=ON -DPLINTH_TESTS=OFF -DPLINTH_BENCHMARKS=OFF -DPLINTH_WERROR=OFF -DPLINTH_UNITY=ON

shopt -s nullglob
binaries=("$dir"/fuzzers/*)
if ((${#binaries[@]} == 0)); then
    echo "fuzz: no fuzz targets"
    exit 0
fi

# The targets share the budget's wall-clock time, each for at least the floor: one a core, and more
# at a time than there are cores once the targets would not fit the budget one a core (a target then
# shares its core, and is still fuzzed for its seconds). Memory is planned at a target's usual
# footprint, not at its resident limit: a target's peak stays in the low hundreds of megabytes, and
# planned at the limit a machine with a build beside it ran three at a time and took three times
# the budget. A target that grows past the limit is still reported by the limit itself.
floor=20
rss_mb=2048
footprint_mb=512
targets=${#binaries[@]}
memory_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
jobs=$(nproc)
most_rounds=$(( budget / floor ))
((most_rounds >= 1)) || most_rounds=1
needed=$(( (targets + most_rounds - 1) / most_rounds ))
((jobs >= needed)) || jobs=$needed
((jobs * footprint_mb <= memory_mb)) || jobs=$(( memory_mb / footprint_mb ))
((jobs >= 1)) || jobs=1
((jobs <= targets)) || jobs=$targets
rounds=$(( (targets + jobs - 1) / jobs ))
seconds=$(( budget / rounds ))
((seconds >= floor)) || seconds=$floor
echo "fuzz: ${#binaries[@]} targets, $jobs at a time, ${seconds}s each"

run_target() {
    local binary="$1" name work
    name="$(basename "$binary")"
    work="$dir/corpus/$name"
    mkdir -p "$work"
    # Seeds kept in the tree live in a folder fuzz/<name>/ beside the target's source.
    local seeds
    mapfile -t seeds < <(cd "$ROOT" && find engine online game tools -type d -path "*/fuzz/$name" 2>/dev/null)
    seeds=("${seeds[@]/#/$ROOT/}")
    # New inputs go to the scratch folder so the seed corpus in the tree stays as committed.
    if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_mb" -print_final_stats=1 \
        -artifact_prefix="$dir/$name-" "$work" "${seeds[@]}" >"$dir/$name.log" 2>&1; then
        echo "fuzz: $name found a failure:" >&2
        tail -n 40 "$dir/$name.log" >&2
        return 1
    fi
    echo "fuzz: $name $(grep -a -E "^stat::number_of_executed_units" "$dir/$name.log" || true)"
}

failed=0
running=0
for binary in "${binaries[@]}"; do
    if ((running >= jobs)); then
        wait -n || failed=1
        running=$((running - 1))
    fi
    run_target "$binary" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
done
exit $failed
