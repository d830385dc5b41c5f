#!/bin/sh
# Builds the benchmarks (Linux, and the Windows DLL build run under Wine),
# runs every program with repetitions and prints the ratio table.
#
#   bench/run.sh [linux|windows|all]      (default: all)
#
# Environment: PROGRAMS (default "load lookup direct match"), REPS (repetitions, default 5), MIN_TIME (seconds per
# repetition, default 0.5), OUT (results folder, default build/bench-results).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WHICH=${1:-all}
REPS=${REPS:-5}
MIN_TIME=${MIN_TIME:-0.5}
OUT=${OUT:-$ROOT/build/bench-results}
PROGRAMS=${PROGRAMS:-"load lookup direct match"}
mkdir -p "$OUT"

configure() {  # configure BUILD_DIR [extra cmake arguments]
  dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQXRES_BUILD_BENCHMARKS=ON -DQXRES_BUILD_TESTS=OFF -DQXRES_BUILD_EXAMPLES=OFF \
    -DQXRES_BUILD_TOOLS=OFF "$@" >/dev/null
  cmake --build "$dir" >/dev/null
}

flags() {  # flags PLATFORM PROGRAM
  echo "--benchmark_repetitions=$REPS --benchmark_report_aggregates_only=true" \
    "--benchmark_enable_random_interleaving=true" \
    "--benchmark_min_time=$MIN_TIME --benchmark_out=$OUT/$1-$2.json --benchmark_out_format=json"
}

if [ "$WHICH" = all ] || [ "$WHICH" = linux ]; then
  BUILD=$ROOT/build/bench-linux
  configure "$BUILD"
  for p in $PROGRAMS; do
    echo "== linux: $p"
    # shellcheck disable=SC2046
    "$BUILD/bench/qxres_bench_$p" $(flags linux "$p") >"$OUT/linux-$p.txt"
  done
fi

if [ "$WHICH" = all ] || [ "$WHICH" = windows ]; then
  BUILD=$ROOT/build/bench-windows
  configure "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
  export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] || "$ROOT/cmake/wine-run.sh" wineboot --init >/dev/null 2>&1
  for p in $PROGRAMS; do
    echo "== wine: $p"
    exe=$(find "$BUILD" -name "qxres_bench_$p.exe" | head -n 1)
    # The harness writes its JSON through the C runtime: give it a Windows path.
    # shellcheck disable=SC2046
    (cd "$(dirname "$exe")" && "$ROOT/cmake/wine-run.sh" "./qxres_bench_$p.exe" \
      $(flags wine "$p" | sed "s|--benchmark_out=|--benchmark_out=Z:|") >"$OUT/wine-$p.txt")
  done
fi

python3 "$ROOT/bench/report.py" "$OUT" | tee "$OUT/report.md"
