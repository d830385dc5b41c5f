#include "match/all_language.h"

#include "platform/path.h"
#include "profile/profile_string_reader.h"
#include "util/result_codes.h"

namespace qx {

namespace {
// A usable key leaves room for a three-letter language suffix in 259 units.
constexpr size_t kMaxMatchKeyUnits = platform::kMaxPathUnits - 1 - 3;

// Runs the cache pass, then the file pass over the languages not yet cached,
// each in ascending order; `test` sees each value and returns true on a hit.
template <class Test>
bool AllLanguagePass(const MatchSources& in, const char16_t* key, Test test) {
    const WView k(key);
    const AllLanguageCache::Values* cached = in.cache.Find(k);
    if (cached) {
        for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang)
            if (cached->Has(lang) && test(cached->Get(lang))) return true;
    }
    // Every language cached: no file to read, and no lock to take.
    constexpr uint16_t kAll = (1u << kLanguages) - 1;
    if (cached && cached->present() == kAll) return false;
    // The file pass, one thread at a time. Another thread may have read some
    // of the languages meanwhile: those are tested from the cache, in their
    // turn, and not read again.
    platform::ExclusiveLock hold(in.profile_lock);
    const AllLanguageCache::Values* seen = cached;
    cached = in.cache.Find(k);
    if (cached && cached != seen) {
        for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang)
            if (cached->Has(lang) && !(seen && seen->Has(lang)) && test(cached->Get(lang)))
                return true;
    }
    // The file pass: the key is converted and prepared once for all the files
    // it reads. What it reads is published once, when it ends.
    platform::AnsiText narrow_key;
    const bool key_converted = narrow_key.Convert(key);
    const ProfileService::Key profile_key(key_converted ? narrow_key.c_str() : "");
    in.profile.Prefetch(profile_key);
    AllLanguageCache::Read read;
    char16_t units[kProfileReadBytes];  // a value: at most one unit per byte read
    bool hit = false;
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage && !hit; ++lang) {
        if (cached && cached->Has(lang)) continue;
        char16_t path[platform::kMaxPathUnits];
        path[0] = 0;
        in.files.PathOf(lang, path);
        size_t n = 0;
        platform::FileResult file = platform::FileResult::kAbsent;
        // A language whose read yields no text is kept as the empty value, so
        // that it is not read again; one whose file exists but could not be
        // read is tested as empty and read again by the next call.
        const WView v =
            key_converted && ProfileValueReader(in.profile, path, profile_key, units, n, file)
                ? WView(units, n)
                : WView(u"");
        if (file != platform::FileResult::kFailed) read.Set(lang, v);
        hit = test(v);
    }
    in.cache.Publish(k, read);
    return hit;
}

}  // namespace

const char16_t* AllLanguageSearch(const MatchSources& in, const char16_t* text,
                                  const char16_t* key) {
    if (!text || !key || WLen(key) > kMaxMatchKeyUnits) return nullptr;
    const char16_t* hit = nullptr;
    // Which units the text holds, folded to 64 bits: a value with a unit the
    // text lacks cannot stand in it, and most values are turned away there.
    uint64_t units = 0;
    size_t text_len = 0;
    for (; text[text_len]; ++text_len) units |= uint64_t{1} << (text[text_len] & 63);
    auto holds = [units](char16_t c) { return (units >> (c & 63)) & 1; };
    // An empty value (a file that lacks the key) never matches: it would
    // otherwise match every text at its first character. A value longer
    // than the text cannot stand in it.
    AllLanguagePass(in, key, [&](WView value) {
        if (value.empty() || value.size() > text_len) return false;
        if (!holds(value.front()) || !holds(value.back()) || !holds(value[value.size() / 2]))
            return false;
        // Only the starts that leave room for the whole value are tried.
        const size_t at = WView(text, text_len).find(value);
        hit = at == WView::npos ? nullptr : text + at;
        return hit != nullptr;
    });
    return hit;
}

int32_t AllLanguageComparison(const MatchSources& in, const char16_t* text, const char16_t* key) {
    if (!text || !key || WLen(key) > kMaxMatchKeyUnits) return kNullArgument;
    const WView t(text);
    return AllLanguagePass(in, key, [&](WView value) { return value == t; }) ? kMatched : kOk;
}

}  // namespace qx
