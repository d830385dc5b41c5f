// GetResourceEX once its codes are checked: one key straight from one
// language's file, or a title composed from the table.
#pragma once
#include <cstdint>

#include "loader/string_table.h"
#include "lookup/title.h"
#include "profile/profile_service.h"

namespace qx {

// Reads `key` from the file at `path` through `profile` into `buffer`
// (`count` units, signed); `key` and `buffer` are not null. Results as
// api/qxres.h lists them for GetResourceEX after its argument checks.
int32_t DirectLookup(ProfileService& profile, const char16_t* path, const StringTable& table,
                     const TitleRoom& titles, const char16_t* key, char16_t* buffer, int32_t count);

}  // namespace qx
