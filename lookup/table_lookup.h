// Answers from the StringTable: a key's value, or its composed title.
#pragma once
#include <cstdint>

#include "loader/string_table.h"
#include "lookup/title.h"

namespace qx {

// GetResource: copies the value (or title) of `key` into `buffer` (`count`
// units), with the results api/qxres.h lists for it.
int32_t TableLookup(const StringTable& table, const TitleRoom& titles, const char16_t* key,
                    char16_t* buffer, uint32_t count);

// GetResourceByKey (`key_when_absent`) and GetResourceByKeyEX: the stored
// value, the composed title, or for an absent key the key itself or null.
const char16_t* TableLookupByKey(const StringTable& table, const TitleRoom& titles,
                                 const char16_t* key, bool key_when_absent);

}  // namespace qx
