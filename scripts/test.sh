#!/usr/bin/env bash
# Sets the machine up, builds, and runs the test suite through CTest.
# Usage: scripts/test.sh [--sanitize=address|thread] [--content-tools=DIR] [extra ctest arguments]
#   --sanitize=address  the whole suite under AddressSanitizer + UBSan (build-asan/)
#   --sanitize=thread   the threaded tests under ThreadSanitizer (build-tsan/)
#   --content-tools=DIR the content is made by the tool programs in DIR (another build's
#                       content-tools/ folder) instead of this build's own
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sanitize=""
content_tools=(-DPLINTH_CONTENT_TOOLS=)
ctest_args=()
for arg in "$@"; do
    case "$arg" in
        --sanitize=*) sanitize="${arg#--sanitize=}" ;;
        --content-tools=*) content_tools=(-DPLINTH_CONTENT_TOOLS="$(realpath "${arg#--content-tools=}")") ;;
        *) ctest_args+=("$arg") ;;
    esac
done

if [[ "$sanitize" == "address" ]]; then
    bash "$ROOT/scripts/setup.sh" clang
else
    bash "$ROOT/scripts/setup.sh"
fi

# Mesa's software rasteriser draws on the calling thread in every suite: the test programs run side by
# side on every core, so its workers gain no time and cost their hand-offs (a drawn road took a sixth
# more of the machine with them).
export LP_NUM_THREADS=0
# The address suite keeps the driver's shader disk cache, which the normal suite has filled with the
# same shaders: without it every start of the game compiled each of its programs again, a fifth of a
# sanitized start-up's time, and the suite's entries took a tenth longer. (It had been off since the
# leak checker's tracer crashed on the cache's writer thread, before the checker left thread-local
# roots out of its scan, below, for a crash of the same tracer; none has come since.)
# Under the thread sanitizer Mesa starts no thread of its own, since the sanitizer reports the
# driver's own synchronisation as races.
if [[ "$sanitize" == "thread" ]]; then
    export MESA_SHADER_CACHE_DISABLE=true
fi

case "$sanitize" in
    "")
        dir="$ROOT/build"
        plinth_build "$dir" "${content_tools[@]}"
        ;;
    address)
        dir="$ROOT/build-asan"
        # Each test program runs whole, once: the normal suite runs every test in a process of its
        # own, and this one shows what a test leaves behind for the tests after it.
        # The libraries compile in batches (PLINTH_UNITY): the normal build, a file at a time, is
        # the one that shows a file missing an include of its own.
        # It is clang's build, as the fuzz build is: with this gcc, every undefined-behaviour check's
        # record is itself a global the address sanitizer pads and describes, and those were half of
        # each test program (the folder was 8.4 GB, clang's is 3.6 GB; cold, clang took about a
        # minute longer to build it on seven cores).
        plinth_build "$dir" "${content_tools[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPLINTH_SANITIZE=address -DPLINTH_BENCHMARKS=OFF -DPLINTH_TESTS_WHOLE=ON -DPLINTH_UNITY=ON
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
        # The leak checker's tracer scans each thread's dynamic TLS blocks as the sanitizer
        # recorded them; with this glibc it records a bogus block for one of the driver's modules
        # in some memory layouts, and the tracer crashes after a passing test. Thread-local roots
        # are left out instead: ours are gone before the check (the main thread's are destroyed at
        # exit, before the checker runs, and workers are joined), and the dynamic linker's own
        # tables, which were reached only through them, are suppressed.
        export LSAN_OPTIONS="use_tls=0:suppressions=$ROOT/engine/platform/linux/lsan_suppressions.txt"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        ;;
    thread)
        dir="$ROOT/build-tsan"
        PLINTH_BUILD_TARGET=plinth_threaded_tests plinth_build "$dir" "${content_tools[@]}" -DPLINTH_SANITIZE=thread \
            -DPLINTH_BENCHMARKS=OFF -DPLINTH_TESTS_THREADED_ONLY=ON -DPLINTH_UNITY=ON
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
        ctest_args=(-L threaded "${ctest_args[@]}")
        ;;
    *)
        echo "test: unknown sanitizer '$sanitize' (use address or thread)" >&2
        exit 2
        ;;
esac

ctest --test-dir "$dir" --output-on-failure --parallel "$JOBS" "${ctest_args[@]}"
