// What tools that explain a file are told of each step of a load. The library
// itself loads with none.
#pragma once
#include <cstddef>

#include "loader/string_table.h"

namespace qx {

// Told of each piece of decoded text and each read of it, on every path the
// loader takes (the block loop and the UTF-8 fast path alike), so that an
// explanation shows the code that runs for the file.
class LoadObserver {
public:
    // The next piece of decoded text, before any read changes it in place;
    // the pieces, one after the other, make the whole text.
    virtual void Text(const char16_t* text, size_t units) = 0;
    // One read: `offset` units into the whole text, `len` units that the
    // loader looks at; `entry` is what it made of them, null for a line that
    // adds nothing.
    virtual void Read(size_t offset, size_t len, const StringTable::Entry* entry) = 0;

protected:
    ~LoadObserver() = default;
};

}  // namespace qx
