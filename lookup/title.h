// Title keys: a key holding "TITLE" is answered with PRODUCT_NAME's value
// followed by its own, composed into the calling thread's own title buffer
// (TitleRoom), which every lookup of that thread reuses.
#pragma once
#include <cstddef>

#include "loader/string_table.h"
#include "util/wide.h"

namespace qx {

constexpr size_t kTitleUnits = 1024;              // the TitleBuffer: 1023 units and the NUL
constexpr WView kProductName = u"PRODUCT_NAME";   // the value every title begins with
constexpr const char16_t* kTitleMark = u"TITLE";  // upper case, anywhere in the key

using TitleText = char16_t[kTitleUnits];

// Where a title is composed, asked for only when a key is a title key: the
// controller gives each thread a buffer of its own.
struct TitleRoom {
    TitleText& (*get)(void* context);
    void* context;
    TitleText& operator()() const { return get(context); }
};

// True when the key holds kTitleMark.
bool IsTitleKey(const char16_t* key);

// Composes PRODUCT_NAME's value (which `table` must hold) and `key_value`
// into `title`. False, with the buffer empty, when the title exceeds 1023
// units.
bool TitleComposer(const StringTable& table, WView key_value, TitleText& title);

}  // namespace qx
