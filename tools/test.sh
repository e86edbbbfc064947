#!/usr/bin/env bash
# Installs the dependencies, builds everything (tests and benchmarks) and
# runs the whole test suite; then builds only the suites labelled
# "concurrency" (tests/concurrency_suites.txt) under ThreadSanitizer and
# under AddressSanitizer with UndefinedBehaviorSanitizer and runs them.
# Prints how long each step took.
#
#   bash tools/test.sh          # all three, as CI runs them
#   bash tools/test.sh default  # the whole suite only
#   bash tools/test.sh tsan     # the labelled suites under one sanitizer
#   bash tools/test.sh asan
#
# The sanitizers run the labelled subset only: building and running the
# whole suite three times would not fit CI's time on two cores.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 1
jobs="$(nproc)"
case "${1:-all}" in
all) presets=(default tsan asan) ;;
default | tsan | asan) presets=("$1") ;;
*) echo "usage: $0 [default|tsan|asan]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh || exit 1
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# Undefined behaviour fails the test that shows it.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mapfile -t concurrency_suites < <(grep '^[a-z]' tests/concurrency_suites.txt)

status=0
summary=()
for preset in "${presets[@]}"; do
    t0=$(date +%s)
    cmake --preset "$preset" >/dev/null || exit 1
    if [ "$preset" = default ]; then
        cmake --build --preset "$preset" -j "$jobs" || exit 1
    else
        cmake --build --preset "$preset" -j "$jobs" --target "${concurrency_suites[@]}" || exit 1
    fi
    t1=$(date +%s)
    if [ "$preset" = default ]; then
        ctest --preset "$preset" -j "$jobs" --no-tests=error || status=1
    else
        ctest --preset "$preset" -j "$jobs" -L concurrency --no-tests=error || status=1
    fi
    t2=$(date +%s)
    summary+=("$preset: build took $((t1 - t0)) s, tests took $((t2 - t1)) s.")
done

printf '%s\n' "${summary[@]}"
exit $status
