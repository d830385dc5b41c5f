/*
 * SetResourceInfo and GetResourceEX run these checks before building a path; the cross-language
 * searches do not check their type.
 */
#include "api/codes.h"

namespace qx {

bool ResourceTypeValidator(int32_t type) {
    // Neither a range nor a bit mask: 768 passes, but 3 and 64 do not.
    switch (type) {
        case QXRES_TYPE_LANGUAGE:
        case QXRES_TYPE_2:
        case QXRES_TYPE_4:
        case QXRES_TYPE_8:
        case QXRES_TYPE_16:
        case QXRES_TYPE_32:
        case QXRES_TYPE_256:
        case QXRES_TYPE_512:
        case QXRES_TYPE_768:
        case QXRES_TYPE_4096:
            return true;
        default:
            return false;
    }
}

bool LanguageCodeValidator(int32_t language) {
    return language >= QXRES_LANG_DEFAULT && language <= QXRES_LANG_CHINESE_TRADITIONAL;
}

}  // namespace qx
