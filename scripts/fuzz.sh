#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded time
# over its seed corpus (a folder named after the target's source under a
# "fuzz" folder beside it, when there is one).
# Usage: scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-20}"
bash "$ROOT/scripts/setup.sh" fuzz

dir="$ROOT/build-fuzz"
CC=clang CXX=clang++ plinth_build "$dir" -DPLINTH_FUZZ=ON -DPLINTH_TESTS=OFF -DPLINTH_BENCHMARKS=OFF -DPLINTH_WERROR=OFF

shopt -s nullglob
binaries=("$dir"/fuzzers/*)
if ((${#binaries[@]} == 0)); then
    echo "fuzz: no fuzz targets"
    exit 0
fi

failed=0
for binary in "${binaries[@]}"; do
    name="$(basename "$binary")"
    work="$dir/corpus/$name"
    mkdir -p "$work"
    # Seeds kept in the tree live in a folder fuzz/<name>/ beside the target's source.
    mapfile -t seeds < <(cd "$ROOT" && find engine online game tools -type d -path "*/fuzz/$name" 2>/dev/null)
    seeds=("${seeds[@]/#/$ROOT/}")
    echo "fuzz: $name for ${seconds}s"
    # New inputs go to the scratch folder so the seed corpus in the tree stays as committed.
    if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/$name-" "$work" "${seeds[@]}" >"$dir/$name.log" 2>&1; then
        echo "fuzz: $name found a failure:" >&2
        tail -n 40 "$dir/$name.log" >&2
        failed=1
    else
        grep -a -E "^stat::number_of_executed_units" "$dir/$name.log" || true
    fi
done
exit $failed
