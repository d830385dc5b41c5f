#include "api/resource_path.h"

#include <cstring>

#include "api/codes.h"
#include "api/default_folder.h"
#include "platform/path.h"
#include "util/wide.h"

namespace qx {

int32_t ResourcePathBuilder(const char16_t* folder, int32_t type, int32_t language, char16_t* out) {
    if (!out) return kBufferTooSmall;
    if (type != kTypeLanguage) {
        platform::PathAppend(out, LanguageCatalogue(QXRES_LANG_DEFAULT).file_name);
        return kOk;
    }
    // The folder straight into `out`: this runs nine times in a
    // cross-language pass. The default folder's resolver wants a cleared buffer.
    size_t len = 0;
    if (folder[0]) {
        len = WLen(folder);
        std::memcpy(out, folder, (len + 1) * sizeof(char16_t));
    } else {
        std::memset(out, 0, platform::kMaxPathUnits * sizeof(char16_t));
        DefaultFolderResolver(out, platform::kMaxPathUnits);
        len = WLen(out);
    }
    const char16_t* name = LanguageCatalogue(language).file_name;
    platform::PathAppend(out, len, name, WLen(name));
    return kOk;
}

}  // namespace qx
