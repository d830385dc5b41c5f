// The ResourceController: all of the library's state, and the operations the
// exports run on it.
#pragma once
#include <cstdint>

#include "api/codes.h"
#include "loader/string_table.h"
#include "match/all_language_cache.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/wide.h"

namespace qx {

constexpr size_t kTitleUnits = 1024;  // the TitleBuffer: 1023 units and the NUL
constexpr WView kProductName = u"PRODUCT_NAME";  // the value every title begins with

class ResourceController {
public:
    int32_t CurrentResourceType = kTypeLanguage;
    StringTable Table;
    AllLanguageCache Cache;
    char16_t TitleBuffer[kTitleUnits] = {};
    char16_t ResourceFolder[platform::kMaxPathUnits] = {};
    platform::ProfileService Profile;

    // Configuring and loading.
    int32_t SetResourceFolderPath(const char16_t* path, uint32_t count);
    int32_t SetResourceInfo(int32_t type, int32_t language);
    // Writes the path of (type, language) into `out` (kMaxPathUnits units,
    // cleared by the caller). 16003 for a null buffer, else 0.
    int32_t ResourcePathBuilder(int32_t type, int32_t language, char16_t* out);

    // Lookups in the table.
    int32_t GetResource(const char16_t* key, char16_t* buffer, uint32_t count);
    const char16_t* GetResourceByKey(const char16_t* key);
    const char16_t* GetResourceByKeyEX(const char16_t* key);

    // Direct read of one key of one language's file.
    int32_t GetResourceEX(int32_t type, int32_t language, const char16_t* key, char16_t* buffer,
                          int32_t count);

    // Cross-language matching.
    const char16_t* AllLanguageSearch(const char16_t* text, const char16_t* key, int32_t type);
    int32_t AllLanguageComparison(const char16_t* text, const char16_t* key, int32_t type);

    // Composes PRODUCT_NAME's value and `key_value` into the TitleBuffer.
    // False, with the buffer empty, when the title exceeds 1023 units.
    bool TitleComposer(WView key_value);

private:
    const char16_t* LookupByKey(const char16_t* key, bool key_when_absent);
    template <class Test>
    bool AllLanguagePass(const char16_t* key, int32_t type, Test test);
};

// The one process-wide controller, built on first use; null once the library
// has released its state (a call from a host's late exit handler).
ResourceController* Controller();

// True when the key holds "TITLE" (upper case, anywhere).
bool IsTitleKey(const char16_t* key);

}  // namespace qx
