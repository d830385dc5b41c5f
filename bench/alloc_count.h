// Heap accounting for the benchmark programs that link alloc_count.cpp: it
// replaces the global operator new and delete with counting versions, so the
// library's and the peers' allocations are seen alike (a Windows DLL with its
// own runtime is not: use the core library there).
#pragma once
#include <cstdint>

namespace qxbench {

struct HeapCounts {
    uint64_t allocations = 0;  // calls of any operator new since the start
    int64_t bytes_in_use = 0;  // bytes asked for and not yet given back
};

HeapCounts Heap();

}  // namespace qxbench
