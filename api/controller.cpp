#include "api/controller.h"

#include <cstring>
#include <new>

#include "api/default_folder.h"
#include "loader/resource_file_loader.h"
#include "platform/lifetime.h"

namespace qx {

int32_t ResourceTypeValidator(int32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
        case 256:
        case 512:
        case 768:
        case 4096:
            return 0;
        default:
            return kInvalidCode;
    }
}

int32_t LanguageCodeValidator(int32_t language) {
    return language >= 0 && language <= 9 ? 0 : kInvalidCode;
}

const Language& LanguageCatalogue(int32_t code) {
    static const Language kCatalogue[] = {
        {u"QXResKor.ini", u"KOR"}, {u"QXResKor.ini", u"KOR"}, {u"QXResJpn.ini", u"JPN"},
        {u"QXResEng.ini", u"ENG"}, {u"QXResChn.ini", u"CHN"}, {u"QXResDeu.ini", u"DEU"},
        {u"QXResRus.ini", u"RUS"}, {u"QXResFra.ini", u"FRA"}, {u"QXResCze.ini", u"CZE"},
        {u"QXResCht.ini", u"CHT"},
    };
    return kCatalogue[(code >= 0 && code <= 9) ? code : 0];
}

namespace {

// Storage of its own rather than a static object, whose destructor would run
// at exit before the exit handlers that a host registered before its first
// call. Both words here are trivially destructible: readable to the end.
enum class Life : unsigned char { kUnbuilt, kLive, kReleased };
Life g_life = Life::kUnbuilt;
alignas(ResourceController) unsigned char g_storage[sizeof(ResourceController)];

ResourceController* Built() {
    return std::launder(reinterpret_cast<ResourceController*>(g_storage));
}

void ReleaseController() {
    if (g_life == Life::kLive) Built()->~ResourceController();
    g_life = Life::kReleased;
}

}  // namespace

ResourceController* Controller() {
    if (g_life == Life::kUnbuilt) {
        new (g_storage) ResourceController();
        g_life = Life::kLive;
        platform::ReleaseAtUnload(ReleaseController);
    }
    return g_life == Life::kLive ? Built() : nullptr;
}

bool IsTitleKey(const char16_t* key) {
    return StrStr(key, u"TITLE") != nullptr;
}

int32_t ResourceController::SetResourceFolderPath(const char16_t* path, uint32_t count) {
    if (!path || count == 0) return kNullArgument;
    // A path that does not fit is refused and the folder set before kept: a
    // cut path would name another folder. Nothing past the fitting units is read.
    const size_t limit = count < platform::kMaxPathUnits ? count : platform::kMaxPathUnits;
    const size_t len = WLenWithin(path, limit);
    if (len == limit) return kNullArgument;
    std::memset(ResourceFolder, 0, sizeof ResourceFolder);
    std::memcpy(ResourceFolder, path, (len + 1) * sizeof(char16_t));
    return kOk;
}

int32_t ResourceController::ResourcePathBuilder(int32_t type, int32_t language, char16_t* out) {
    if (!out) return kBufferTooSmall;
    if (type != kTypeLanguage) {
        platform::PathAppend(out, u"QXResKor.ini");
        return kOk;
    }
    char16_t folder[platform::kMaxPathUnits] = {};
    if (ResourceFolder[0])
        std::memcpy(folder, ResourceFolder, sizeof folder);
    else
        DefaultFolderResolver(folder, platform::kMaxPathUnits);
    std::memcpy(out, folder, sizeof folder);
    platform::PathAppend(out, LanguageCatalogue(language).file_name);
    return kOk;
}

int32_t ResourceController::SetResourceInfo(int32_t type, int32_t language) {
    if (ResourceTypeValidator(type) != 0) return kInvalidCode;
    if (LanguageCodeValidator(language) != 0) return kInvalidCode;
    CurrentResourceType = type;
    char16_t path[platform::kMaxPathUnits] = {};
    ResourcePathBuilder(type, language, path);
    // An empty path (one that would not fit) opens nothing.
    if (!path[0]) return kNotLoaded;
    return ResourceFileLoader(Table, path) == 0 ? kOk : kNotLoaded;
}

}  // namespace qx
