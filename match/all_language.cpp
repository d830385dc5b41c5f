#include "match/all_language.h"

#include <optional>

#include "loader/string_table.h"
#include "platform/path.h"
#include "profile/profile_string_reader.h"
#include "util/result_codes.h"

namespace qx {

namespace {
// A usable key leaves room for a three-letter language suffix in 259 units.
constexpr size_t kMaxMatchKeyUnits = platform::kMaxPathUnits - 1 - 3;

// Runs the cache pass, then the file pass over the languages not yet cached,
// each in ascending order; `test` sees each value with its unit set
// (AllLanguageCache::UnitSet; null for a value just read from its file,
// whose set only a test that needs it makes) and returns true on a hit.
template <class Test, class Meanwhile1, class Meanwhile2>
bool AllLanguagePass(const MatchSources& in, WView k, Test test, Meanwhile1 while_slot,
                     Meanwhile2 while_block) {
    const char16_t* key = k.data();  // NUL-terminated
    const uint32_t hash = StringTable::Hash(k);
    in.cache.Prefetch(hash);
    while_slot();
    const AllLanguageCache::Values* cached = in.cache.Find(k, hash, while_block);
    if (cached) {
        for (uint32_t left = cached->present(); left; left &= left - 1) {
            const int32_t lang = kFirstLanguage + __builtin_ctz(left);
            const uint64_t units = cached->Units(lang);
            if (test(cached->Get(lang), &units)) return true;
        }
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
            if (cached->Has(lang) && !(seen && seen->Has(lang))) {
                const uint64_t units = cached->Units(lang);
                if (test(cached->Get(lang), &units)) return true;
            }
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
        hit = test(v, nullptr);
    }
    in.cache.Publish(k, read);
    return hit;
}

// The key's length, or nullopt when it is too long to make a file key:
// the scan stops there, so a long key costs no more than a usable one.
std::optional<WView> UsableKey(const char16_t* key) {
    const size_t n = WLenWithin(key, kMaxMatchKeyUnits + 1);
    if (n > kMaxMatchKeyUnits) return std::nullopt;
    return WView(key, n);
}

}  // namespace

const char16_t* AllLanguageSearch(const MatchSources& in, const char16_t* text,
                                  const char16_t* key) {
    if (!text || !key) return nullptr;
    const std::optional<WView> k = UsableKey(key);
    if (!k) return nullptr;
    const char16_t* hit = nullptr;
    // The text is measured while the key's slot, then its block, come from
    // memory.
    AllLanguageCache::TextScan scan(text);
    size_t text_len = 0;
    uint64_t text_units = 0;
    auto measure_rest = [&] {
        scan.Finish();
        text_len = scan.size();
        text_units = scan.units();
    };
    // An empty value (a file that lacks the key) never matches: it would
    // otherwise match every text at its first character. A value longer
    // than the text cannot stand in it.
    AllLanguagePass(
        in, *k,
        [&](WView value, const uint64_t* units) {
            if (value.empty() || value.size() > text_len) return false;
            const uint64_t value_units = units ? *units : AllLanguageCache::UnitSet(value);
            if (value_units & ~text_units) return false;
            // Only the starts that leave room for the whole value are tried.
            const size_t at = WView(text, text_len).find(value);
            hit = at == WView::npos ? nullptr : text + at;
            return hit != nullptr;
        },
        [&] { scan.Step(32); }, measure_rest);
    return hit;
}

int32_t AllLanguageComparison(const MatchSources& in, const char16_t* text, const char16_t* key) {
    if (!text || !key) return kNullArgument;
    const std::optional<WView> k = UsableKey(key);
    if (!k) return kNullArgument;
    // Unit by unit against the text, without measuring it first: most values
    // differ at their first unit. The text ends at its NUL, which no unit of
    // an equal value can be.
    auto equal = [text](WView value, const uint64_t*) {
        for (size_t i = 0; i < value.size(); ++i)
            if (text[i] != value[i] || !text[i]) return false;
        return text[value.size()] == 0;
    };
    return AllLanguagePass(
               in, *k, equal, [] {}, [] {})
               ? kMatched
               : kOk;
}

}  // namespace qx
