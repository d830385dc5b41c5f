// A caller's buffer of `count` units and guard units after it: the one place
// that checks that a call wrote nothing past count.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace qxtest {

class GuardedBuffer {
public:
    // `count` units of `fill`, then the guard.
    explicit GuardedBuffer(size_t count, char16_t fill = u'#')
        : count_(count), units_(count, fill) {
        units_.append(kGuardUnits, kGuard);
    }
    char16_t* data() { return units_.data(); }
    size_t count() const { return count_; }
    // The count units as the call left them.
    std::u16string Contents() const { return units_.substr(0, count_); }
    // The text up to its terminator within count (all count units when none).
    std::u16string Text() const {
        const std::u16string c = Contents();
        return c.substr(0, c.find(u'\0'));
    }
    // Nothing was written past count.
    ::testing::AssertionResult NothingPastCount() const {
        for (size_t i = count_; i < units_.size(); ++i)
            if (units_[i] != kGuard)
                return ::testing::AssertionFailure()
                       << "written past count " << count_ << ", at unit " << i;
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr size_t kGuardUnits = 16;
    static constexpr char16_t kGuard = 0xCAFE;
    size_t count_;
    std::u16string units_;
};

}  // namespace qxtest
