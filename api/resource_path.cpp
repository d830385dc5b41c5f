#include "api/resource_path.h"

#include <cstring>

#include "api/codes.h"
#include "api/default_folder.h"
#include "util/wide.h"

namespace qx {

namespace {

// The folder a language-type path starts with, written into `out`
// (kMaxPathUnits units): the set one, else the default folder (empty when
// none is found). Gives its length.
size_t FolderOf(const char16_t* folder, char16_t* out) {
    if (folder[0]) {
        const size_t len = WLen(folder);
        std::memcpy(out, folder, (len + 1) * sizeof(char16_t));
        return len;
    }
    // The default folder's resolver wants a cleared buffer.
    std::memset(out, 0, platform::kMaxPathUnits * sizeof(char16_t));
    DefaultFolderResolver(out, platform::kMaxPathUnits);
    return WLen(out);
}

void AppendName(char16_t* out, size_t folder_len, int32_t language) {
    const char16_t* name = LanguageCatalogue(language).file_name;
    platform::PathAppend(out, folder_len, name, WLen(name));
}

}  // namespace

int32_t ResourcePathBuilder(const char16_t* folder, int32_t type, int32_t language, char16_t* out) {
    if (!out) return kBufferTooSmall;
    if (type != kTypeLanguage) {
        platform::PathAppend(out, LanguageCatalogue(QXRES_LANG_DEFAULT).file_name);
        return kOk;
    }
    AppendName(out, FolderOf(folder, out), language);
    return kOk;
}

void ResourcePathsBuilder(const char16_t* folder, int32_t type, uint32_t languages,
                          char16_t (*out)[platform::kMaxPathUnits]) {
    char16_t base[platform::kMaxPathUnits];
    base[0] = 0;
    const size_t len = type == kTypeLanguage ? FolderOf(folder, base) : 0;
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang) {
        if (!(languages & (1u << (lang - kFirstLanguage)))) continue;
        char16_t* path = out[lang - kFirstLanguage];
        if (type != kTypeLanguage) {
            path[0] = 0;
            ResourcePathBuilder(folder, type, lang, path);
            continue;
        }
        std::memcpy(path, base, len * sizeof(char16_t));
        AppendName(path, len, lang);
    }
}

}  // namespace qx
