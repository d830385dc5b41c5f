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

// Runs `call` on the controller. `failure` when it throws (memory exhausted)
// and when the library's state is already released (a late exit handler).
template <class Result, class Call>
Result Run(Result failure, Call call) {
    try {
        qx::ResourceController* c = qx::Controller();
        return c ? call(*c) : failure;
    } catch (...) {
        return failure;
    }
}

using Text = const qxres_wchar*;
using C = qx::ResourceController;

}  // namespace

// Each failure result is the one api/qxres.h gives the function for memory
// exhaustion and for a late call.

extern "C" {

QXRES_API int32_t SetResourceFolderPath(const qxres_wchar* path, uint32_t count) {
    return Run<int32_t>(qx::kNullArgument,
                        [&](C& c) { return c.SetResourceFolderPath(In(path), count); });
}

QXRES_API int32_t SetResourceInfo(int32_t type, int32_t language) {
    return Run<int32_t>(qx::kNotLoaded, [&](C& c) { return c.SetResourceInfo(type, language); });
}

QXRES_API int32_t GetResource(const qxres_wchar* key, qxres_wchar* buffer, uint32_t count) {
    return Run<int32_t>(qx::kNullArgument,
                        [&](C& c) { return c.GetResource(In(key), Out(buffer), count); });
}

QXRES_API const qxres_wchar* GetResourceByKey(const qxres_wchar* key) {
    return Run<Text>(nullptr, [&](C& c) { return Back(c.GetResourceByKey(In(key))); });
}

QXRES_API const qxres_wchar* GetResourceByKeyEX(const qxres_wchar* key) {
    return Run<Text>(nullptr, [&](C& c) { return Back(c.GetResourceByKeyEX(In(key))); });
}

QXRES_API int32_t GetResourceEX(int32_t type, int32_t language, const qxres_wchar* key,
                                qxres_wchar* buffer, int32_t count) {
    return Run<int32_t>(qx::kNotLoaded, [&](C& c) {
        return c.GetResourceEX(type, language, In(key), Out(buffer), count);
    });
}

QXRES_API const qxres_wchar* StrStrAllLang(const qxres_wchar* text, const qxres_wchar* key) {
    return Run<Text>(nullptr, [&](C& c) {
        return Back(c.AllLanguageSearch(In(text), In(key), qx::kTypeLanguage));
    });
}

QXRES_API const qxres_wchar* StrStrAllLangEX(const qxres_wchar* text, const qxres_wchar* key,
                                             int32_t type) {
    return Run<Text>(nullptr,
                     [&](C& c) { return Back(c.AllLanguageSearch(In(text), In(key), type)); });
}

QXRES_API int32_t WcscmpAllLang(const qxres_wchar* text, const qxres_wchar* key) {
    return Run<int32_t>(qx::kOk, [&](C& c) {
        return c.AllLanguageComparison(In(text), In(key), qx::kTypeLanguage);
    });
}

QXRES_API int32_t WcscmpAllLangEX(const qxres_wchar* text, const qxres_wchar* key, int32_t type) {
    return Run<int32_t>(qx::kOk,
                        [&](C& c) { return c.AllLanguageComparison(In(text), In(key), type); });
}

}  // extern "C"
