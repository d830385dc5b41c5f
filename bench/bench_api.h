// The benchmark interface: Google Benchmark where it is installed, else our
// own stand-in with the same names (the Windows cross build).
#pragma once
#if defined(QXRES_BENCH_MINI)
#include "mini_benchmark.h"
#else
#include <benchmark/benchmark.h>
#endif
