// The test program's own global allocation functions (every form of operator
// new and delete): they count allocations and can make one of them fail.
#pragma once
#include <cstdint>

namespace qxalloc {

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

}  // namespace qxalloc
