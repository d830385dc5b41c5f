#!/bin/sh
# Builds the benchmarks (Linux, and the Windows DLL build run under Wine),
# runs every program with repetitions and prints the ratio table.
#
#   bench/run.sh [linux|windows|all]      (default: all)
#
# Environment: PROGRAMS (default "load lookup direct match fresh threads table import"), REPS (repetitions, default 5), MIN_TIME
# (seconds per repetition, default 0.5), ROUNDS (fresh-process loads per variant and size, default 11;
# export and import rounds per format and size, IMPORT_ROUNDS, default 3),
# JOBS (build jobs, default 6), OUT (results folder, default build/bench-results), PYTHON (the
# interpreter for the report; default: the first of python3 and /usr/bin/python3 that has matplotlib).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WHICH=${1:-all}
REPS=${REPS:-5}
MIN_TIME=${MIN_TIME:-0.5}
OUT=${OUT:-$ROOT/build/bench-results}
PROGRAMS=${PROGRAMS:-"load lookup direct match fresh threads table import"}
IMPORT_ROUNDS=${IMPORT_ROUNDS:-3}
ROUNDS=${ROUNDS:-11}
JOBS=${JOBS:-6}
mkdir -p "$OUT"
# What the builds and the peers need, installed when missing (as root). A
# peer still missing is not built, and its rows say n/a: inih and SimpleIni
# (load), robin_map (the table program), msgfmt (the gettext catalogue).
. "$ROOT/scripts/deps.sh"
need_packages cmake:cmake g++:g++ ninja:ninja-build \
  /usr/include/benchmark/benchmark.h:libbenchmark-dev /usr/include/ini.h:libinih-dev \
  /usr/include/SimpleIni.h:libsimpleini-dev /usr/include/tsl/robin_map.h:robin-map-dev \
  msgfmt:gettext /usr/lib/python3/dist-packages/matplotlib:python3-matplotlib || true
if [ "$WHICH" = all ] || [ "$WHICH" = windows ]; then
  need_packages x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    /usr/lib/wine/wine64:wine64 || true
fi
if [ -z "${PYTHON:-}" ]; then
  PYTHON=python3
  # The figure needs Debian's python3-matplotlib, which another python3 on the path may not see.
  if ! python3 -c 'import matplotlib' 2>/dev/null && [ -x /usr/bin/python3 ] &&
    /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
    PYTHON=/usr/bin/python3
  fi
fi

configure() {  # configure BUILD_DIR [extra cmake arguments]
  dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQXRES_BUILD_BENCHMARKS=ON -DQXRES_BUILD_TESTS=OFF -DQXRES_BUILD_EXAMPLES=OFF \
    -DQXRES_BUILD_TOOLS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS" >/dev/null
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
    if [ "$p" = import ]; then
      # The qxres command's export and import, a process per run.
      "$PYTHON" "$ROOT/bench/import_run.py" "$OUT/linux-import.json" "$IMPORT_ROUNDS" \
        "$BUILD/tools/qxres" >"$OUT/linux-import.txt"
      continue
    fi
    if [ "$p" = fresh ]; then
      # One load per process: many processes, not repetitions inside one.
      python3 "$ROOT/bench/fresh_run.py" "$OUT/linux-fresh.json" "$ROUNDS" \
        "$BUILD/bench/qxres_bench_fresh" >"$OUT/linux-fresh.txt"
      continue
    fi
    if [ ! -x "$BUILD/bench/qxres_bench_$p" ]; then echo "(not built)"; continue; fi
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
    if [ "$p" = import ]; then
      "$PYTHON" "$ROOT/bench/import_run.py" "$OUT/wine-import.json" "$IMPORT_ROUNDS" \
        "$ROOT/cmake/wine-run.sh" "$BUILD/bin/qxres.exe" >"$OUT/wine-import.txt"
      continue
    fi
    exe=$(find "$BUILD" -name "qxres_bench_$p.exe" | head -n 1)
    if [ -z "$exe" ]; then echo "(not built)"; continue; fi
    if [ "$p" = fresh ]; then
      (cd "$(dirname "$exe")" && python3 "$ROOT/bench/fresh_run.py" "$OUT/wine-fresh.json" \
        "$ROUNDS" "$ROOT/cmake/wine-run.sh" ./qxres_bench_fresh.exe >"$OUT/wine-fresh.txt")
      continue
    fi
    # The harness writes its JSON through the C runtime: give it a Windows path.
    # shellcheck disable=SC2046
    (cd "$(dirname "$exe")" && "$ROOT/cmake/wine-run.sh" "./qxres_bench_$p.exe" \
      $(flags wine "$p" | sed "s|--benchmark_out=|--benchmark_out=Z:|") >"$OUT/wine-$p.txt")
  done
fi

"$PYTHON" "$ROOT/bench/report.py" "$OUT" | tee "$OUT/report.md"
