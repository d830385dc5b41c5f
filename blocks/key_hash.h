// The hash of a key: the one function behind every index of keys in the
// library (the StringTable, the cross-language cache, the profile service's
// kept sections and kept files), and behind the tests that make two keys
// collide.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/wide.h"

namespace qx {

// The hash of a UTF-16 key's units, as its bytes.
uint32_t KeyHash(WView key);

// The hash of `n` bytes with A..Z taken as a..z, for names that compare
// without regard to ASCII case: two such names that compare equal hash alike.
uint32_t FoldedKeyHash(const char* p, size_t n);

}  // namespace qx
