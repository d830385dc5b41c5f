#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with ASan and UBSan) and runs
# each one, all in parallel, for N seconds over a working copy of its seed
# corpus. Fails when a target reports anything; the inputs that broke it are
# kept in the findings folder this script names at the end.
#
# Usage: tests/fuzz/run.sh [seconds] [target...]
#   (default 60; loader profile calls po xliff import)
# QXRES_FUZZ_BUILD: build folder (default build/fuzz); QXRES_FUZZ_OUT: findings
# folder (default <build>/findings/<date-time>).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-loader profile calls po xliff import}
build=$(realpath -m "${QXRES_FUZZ_BUILD:-$root/build/fuzz}")
out=$(realpath -m "${QXRES_FUZZ_OUT:-$build/findings/$(date +%Y%m%d-%H%M%S)}")

. "$root/scripts/deps.sh"
need_packages cmake:cmake ninja:ninja-build clang:clang
fuzzer_lib="$(clang -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a"
if [ ! -e "$fuzzer_lib" ]; then
    echo "libFuzzer is missing ($fuzzer_lib): install Debian's libclang-rt-<version>-dev" >&2
    exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQXRES_BUILD_FUZZERS=ON -DQXRES_BUILD_TESTS=OFF -DQXRES_BUILD_EXAMPLES=OFF \
    -DQXRES_BUILD_TOOLS=OFF >/dev/null
programs=""
for t in $targets; do programs="$programs qxres_fuzz_$t"; done
cmake --build "$build" --target $programs

# Inputs long enough to cross each target's limits: the loader's 2047-unit
# reads, the profile's 1023-byte values.
max_len() {
    case "$1" in
        loader) echo 16384 ;;
        profile) echo 4096 ;;
        po | xliff | import) echo 16384 ;;
        *) echo 1024 ;;
    esac
}

mkdir -p "$out"
declare -A pid
for t in $targets; do
    work="$build/corpus/$t"
    mkdir -p "$work"
    # Absolute paths only: the call-sequence target changes its directory.
    "$build/tests/fuzz/qxres_fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
        -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$out/$t-" \
        "$work" "$root/tests/fuzz/corpus/$t" >"$out/$t.log" 2>&1 &
    pid[$t]=$!
done

status=0
for t in $targets; do
    rc=0
    wait "${pid[$t]}" || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -1)
    found=$(find "$out" -maxdepth 1 -name "$t-*" -type f | wc -l)
    echo "$t: ${runs:-?} executions in ${seconds}s, exit $rc, $found finding(s)"
    if [ "$rc" != 0 ] || [ "$found" != 0 ]; then
        status=1
        grep -m1 -E "ERROR|invariant broken|runtime error" "$out/$t.log" || true
    fi
done
echo "logs and findings: $out"
exit $status
