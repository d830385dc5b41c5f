// The global allocation functions of the programs that link heap_hook.cpp
// (the exhaustion test, the benchmarks that count allocations): every form
// of operator new and delete, replaced once for all of them. They count
// every allocation and the bytes in use, and can make one allocation fail.
// Replacing them in a program replaces them for the statically linked
// library too (a Windows DLL with a runtime of its own is not reached).
#pragma once
#include <cstdint>

namespace qxheap {

struct HeapCounts {
    uint64_t allocations = 0;  // calls of any operator new since the start
    int64_t bytes_in_use = 0;  // bytes asked for and not yet given back
};
HeapCounts Heap();

// Makes the `nth` allocation made while counting is on fail (1 = the next
// one): operator new throws std::bad_alloc, the nothrow forms give null.
// 0 fails none. Resets the count.
void FailNth(int64_t nth);

// Counting runs only around the library's calls, so that the test's own
// allocations never take the failure.
void SetCounting(bool on);

// True once the armed failure has happened.
bool Fired();

// Allocations made while counting was on since FailNth.
int64_t Counted();

// Blocks obtained and not yet given back, counting or not.
int64_t Live();

// Counting on for one scope.
class Counting {
public:
    Counting() { SetCounting(true); }
    ~Counting() { SetCounting(false); }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
};

}  // namespace qxheap
