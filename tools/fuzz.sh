#!/bin/sh
# Fuzzes one target of fuzz/ with libFuzzer for SECONDS (default 600):
#
#   tools/fuzz.sh json 600
#
# Builds the preset "fuzz" (clang-14, ASan and UBSan) when needed, then runs
# the target over a working corpus in build-fuzz/corpus/TARGET seeded from
# the committed one (fuzz/corpus/TARGET), which it never changes. Findings
# land in build-fuzz/findings/TARGET/; a finding stays in the committed
# corpus once its fault is fixed. Run several targets at once, one core
# each; libFuzzer's statistics are in the last lines of the output.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
    echo "usage: $0 TARGET [SECONDS]" >&2
    echo "targets:" $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//') >&2
    exit 2
fi
target=$1
seconds=${2:-600}
if [ ! -f "$root/fuzz/${target}_fuzz.cpp" ]; then
    echo "no fuzz target '$target'" >&2
    exit 2
fi

build=$root/build-fuzz
if [ ! -f "$build/build.ninja" ]; then
    (cd "$root" && cmake --preset fuzz >/dev/null)
fi
cmake --build "$build" --target "fuzz_$target" -j "${FUZZ_BUILD_JOBS:-3}"

work=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$work" "$findings"

# The targets that run a server layer allocate on its threads between
# inputs, which the per-input leak check would report.
leaks=1
case $target in
    control_frame|hdlc_serial|request_paths) leaks=0 ;;
esac

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=$leaks}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Standard output is closed: the JSON conversions print every failure there.
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=4096 -timeout=60 \
    -detect_leaks=$leaks -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "$root/fuzz/corpus/$target"
