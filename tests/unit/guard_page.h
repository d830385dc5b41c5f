// Code units that end flush against a page the process may not touch, so a
// read of one unit past them faults at once (no sanitizer needed).
#pragma once
#include <cstddef>
#include <string>

namespace qxtest {

class GuardedUnits {
public:
    explicit GuardedUnits(const std::u16string& units);
    ~GuardedUnits();
    GuardedUnits(const GuardedUnits&) = delete;
    GuardedUnits& operator=(const GuardedUnits&) = delete;
    // The copy of the units: the last one is the last readable unit.
    const char16_t* data() const { return data_; }

private:
    void* base_ = nullptr;
    size_t bytes_ = 0;
    const char16_t* data_ = nullptr;
};

}  // namespace qxtest
