// StrStrAllLang and WcscmpAllLang: does a text contain, or equal, a key's
// value in any of the nine languages?
#include <cstring>

#include "api/controller.h"
#include "lookup/profile_string_reader.h"

namespace qx {

namespace {
// Cache keys are the key and a three-letter suffix in 260 units.
constexpr size_t kMaxMatchKeyUnits = platform::kMaxPathUnits - 1 - 3;
}  // namespace

void AllLanguageCache::Insert(WView key, int32_t language, WView value) {
    auto it = map_.find(key);
    if (it == map_.end()) it = map_.emplace(std::u16string(key), Values{}).first;
    Values& v = it->second;
    if (v.Has(language)) return;
    v.text[language - 1].assign(value);
    v.present |= static_cast<uint16_t>(1u << (language - 1));
}

// Runs the cache pass, then the file pass over the languages not yet cached,
// each in ascending order; `test` sees each value and returns true on a hit.
template <class Test>
bool ResourceController::AllLanguagePass(const char16_t* key, int32_t type, Test test) {
    const WView k(key);
    const AllLanguageCache::Values* cached = Cache.Find(k);
    if (cached) {
        for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang)
            if (cached->Has(lang) && test(cached->text[lang - 1])) return true;
    }
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang) {
        if (cached && cached->Has(lang)) continue;
        char16_t path[platform::kMaxPathUnits] = {};
        ResourcePathBuilder(type, lang, path);
        platform::Utf8Decoded value;
        // A language whose read yields no text is kept as the empty value, so
        // that it is not read again.
        const WView v = ProfileStringReader(Profile, path, key, nullptr, value)
                            ? WView(value.c_str(), value.size())
                            : WView(u"");
        Cache.Insert(k, lang, v);
        cached = Cache.Find(k);
        if (test(v)) return true;
    }
    return false;
}

const char16_t* ResourceController::AllLanguageSearch(const char16_t* text, const char16_t* key,
                                                      int32_t type) {
    if (!text || !key || WLen(key) > kMaxMatchKeyUnits) return nullptr;
    const char16_t* hit = nullptr;
    // An empty value (a file that lacks the key) never matches: it would
    // otherwise match every text at its first character.
    AllLanguagePass(key, type, [&](WView value) {
        if (value.empty()) return false;
        hit = StrStr(text, value.data());
        return hit != nullptr;
    });
    return hit;
}

int32_t ResourceController::AllLanguageComparison(const char16_t* text, const char16_t* key,
                                                  int32_t type) {
    if (!text || !key || WLen(key) > kMaxMatchKeyUnits) return kNullArgument;
    const WView t(text);
    return AllLanguagePass(key, type, [&](WView value) { return value == t; }) ? kMatched : kOk;
}

}  // namespace qx
