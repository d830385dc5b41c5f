// The exported C functions: each obtains the controller and runs its
// operation inside try, so that nothing but a documented result leaves.
#include "api/qxres.h"

#include "api/controller.h"

namespace {

const char16_t* In(const qxres_wchar* s) {
    return reinterpret_cast<const char16_t*>(s);
}
char16_t* Out(qxres_wchar* s) {
    return reinterpret_cast<char16_t*>(s);
}
const qxres_wchar* Back(const char16_t* s) {
    return reinterpret_cast<const qxres_wchar*>(s);
}

static_assert(sizeof(qxres_wchar) == sizeof(char16_t), "qxres_wchar must be 16 bits");

}  // namespace

// Results under memory exhaustion are failures each function's own table
// has: SetResourceInfo 1, GetResourceEX 1, pointers null, the rest 66 --
// except the comparisons, which answer 0 (no match) so that a host testing
// the result for truth never takes the failure for a match.

extern "C" {

QXRES_API int32_t SetResourceFolderPath(const qxres_wchar* path, uint32_t count) {
    try {
        return qx::Controller().SetResourceFolderPath(In(path), count);
    } catch (...) {
        return qx::kNullArgument;
    }
}

QXRES_API int32_t SetResourceInfo(int32_t type, int32_t language) {
    try {
        return qx::Controller().SetResourceInfo(type, language);
    } catch (...) {
        return qx::kNotLoaded;
    }
}

QXRES_API int32_t GetResource(const qxres_wchar* key, qxres_wchar* buffer, uint32_t count) {
    try {
        return qx::Controller().GetResource(In(key), Out(buffer), count);
    } catch (...) {
        return qx::kNullArgument;
    }
}

QXRES_API const qxres_wchar* GetResourceByKey(const qxres_wchar* key) {
    try {
        return Back(qx::Controller().GetResourceByKey(In(key)));
    } catch (...) {
        return nullptr;
    }
}

QXRES_API const qxres_wchar* GetResourceByKeyEX(const qxres_wchar* key) {
    try {
        return Back(qx::Controller().GetResourceByKeyEX(In(key)));
    } catch (...) {
        return nullptr;
    }
}

QXRES_API int32_t GetResourceEX(int32_t type, int32_t language, const qxres_wchar* key,
                                qxres_wchar* buffer, int32_t count) {
    try {
        return qx::Controller().GetResourceEX(type, language, In(key), Out(buffer), count);
    } catch (...) {
        return qx::kNotLoaded;
    }
}

QXRES_API const qxres_wchar* StrStrAllLang(const qxres_wchar* text, const qxres_wchar* key) {
    try {
        return Back(qx::Controller().AllLanguageSearch(In(text), In(key), qx::kTypeLanguage));
    } catch (...) {
        return nullptr;
    }
}

QXRES_API const qxres_wchar* StrStrAllLangEX(const qxres_wchar* text, const qxres_wchar* key,
                                             int32_t type) {
    try {
        return Back(qx::Controller().AllLanguageSearch(In(text), In(key), type));
    } catch (...) {
        return nullptr;
    }
}

QXRES_API int32_t WcscmpAllLang(const qxres_wchar* text, const qxres_wchar* key) {
    try {
        return qx::Controller().AllLanguageComparison(In(text), In(key), qx::kTypeLanguage);
    } catch (...) {
        return qx::kOk;
    }
}

QXRES_API int32_t WcscmpAllLangEX(const qxres_wchar* text, const qxres_wchar* key, int32_t type) {
    try {
        return qx::Controller().AllLanguageComparison(In(text), In(key), type);
    } catch (...) {
        return qx::kOk;
    }
}

}  // extern "C"
