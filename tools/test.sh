#!/usr/bin/env bash
# Installs the dependencies, builds everything (tests and benchmarks) and
# runs the whole test suite, then prints how long the build and the tests
# took. Pass a preset name ("asan" or "tsan") to build and test with
# sanitizers instead.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 1
preset="${1:-default}"
jobs="$(nproc)"

bash tools/install-deps.sh || exit 1
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

t0=$(date +%s)
cmake --preset "$preset" >/dev/null || exit 1
cmake --build --preset "$preset" -j "$jobs" || exit 1
t1=$(date +%s)
ctest --preset "$preset" -j "$jobs"
status=$?
t2=$(date +%s)

echo "Build took $((t1 - t0)) s, tests took $((t2 - t1)) s."
exit $status
