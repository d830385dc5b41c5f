#include "match/all_language.h"

#include "platform/codepage.h"
#include "platform/path.h"
#include "profile/profile_string_reader.h"
#include "util/result_codes.h"

namespace qx {

namespace {
// The longest usable key: 256 units, as the interface has it (the design's
// cache key, the key and a three-letter suffix, had to fit 259 units; this
// cache keys by the key and the language, joining nothing).
constexpr size_t kMaxMatchKeyUnits = platform::kMaxPathUnits - 1 - 3;
using Values = AllLanguageCache::Values;
using LanguageSet = AllLanguageCache::LanguageSet;
}  // namespace

// An empty value (a file that lacks the key) never matches: it would
// otherwise match every text at its first character. A value longer than the
// text, or holding a unit the text lacks, cannot stand in it.
inline bool AllLanguageSearch::Test(WView value, const uint64_t* units) {
    if (value.empty() || value.size() > text_len_) return false;
    const uint64_t value_units = units ? *units : AllLanguageCache::UnitSet(value);
    if (value_units & ~text_units_) return false;
    // Only the starts that leave room for the whole value are tried.
    const size_t at = WView(text_, text_len_).find(value);
    found_ = at == WView::npos ? nullptr : text_ + at;
    return found_ != nullptr;
}

// Unit by unit against the text, without measuring it first: most values
// differ at their first unit. The text ends at its NUL, which no unit of an
// equal value can be.
inline bool AllLanguageComparison::Test(WView value, const uint64_t*) {
    for (size_t i = 0; i < value.size(); ++i)
        if (text_[i] != value[i] || !text_[i]) return false;
    return text_[value.size()] == 0;
}

template <class Question>
template <class WhileSlot, class WhileBlock>
bool AllLanguageQuestion<Question>::CachePass(const AllLanguageCache& cache, const char16_t* key,
                                              WhileSlot while_slot, WhileBlock while_block) {
    // The key's length; the scan stops past the longest usable key, so a
    // long key costs no more than a usable one.
    const size_t n = WLenWithin(key, kMaxMatchKeyUnits + 1);
    if (n > kMaxMatchKeyUnits) {
        Refuse();
        return false;
    }
    key_ = WView(key, n);
    hash_ = KeyHash(key_);
    cache.Prefetch(hash_);
    while_slot();
    const Values* cached = cache.Find(key_, hash_, while_block);
    if (TestNew(cached)) {
        Answer(true);
        return true;
    }
    // Every language cached: no file to read.
    const LanguageSet have = cached ? cached->present() : 0;
    if (have == cache.all())
        Answer(false);
    else
        unread_ = static_cast<LanguageSet>(cache.all() & ~have);
    return true;
}

template <class Question>
bool AllLanguageQuestion<Question>::TestNew(const Values* now) {
    const LanguageSet tested = seen_ ? seen_->present() : 0;
    seen_ = now;
    if (!now) return false;
    auto& question = static_cast<Question&>(*this);
    const Values::Parts parts = now->parts();
    for (uint32_t left = now->present() & ~tested; left; left &= left - 1) {
        const int32_t lang = 1 + static_cast<int32_t>(__builtin_ctz(left));
        const uint64_t units = parts.Units(lang);
        if (question.Test(parts.Get(lang), &units)) return true;
    }
    return false;
}

template <class Question>
void AllLanguageQuestion<Question>::ReadFiles(AllLanguageCache& cache, ProfileService& profile,
                                              const PassFiles& files) {
    if (answered_) return;
    auto& question = static_cast<Question&>(*this);
    // The key is converted and prepared once for all the files it reads.
    platform::AnsiText narrow_key;
    const bool converted = narrow_key.Convert(key_.data());
    const ProfileService::Key profile_key(converted ? narrow_key.c_str() : "");
    for (;;) {
        // Another pass may have kept some of the languages meanwhile: those
        // are tested from the cache, in their turn, and not read again.
        const Values* now = cache.Find(key_, hash_, [] {});
        if (now != seen_ && TestNew(now)) return Answer(true);
        const LanguageSet have = now ? now->present() : 0;
        if (have == cache.all()) return Answer(false);

        std::array<const char16_t*, AllLanguageCache::kMaxLanguages> want{};
        for (int32_t lang = 1; lang <= cache.languages(); ++lang)
            if (!(have & AllLanguageCache::Bit(lang))) {
                const char16_t* path = files.path[static_cast<size_t>(lang - 1)];
                want[static_cast<size_t>(lang - 1)] = path ? path : u"";
            }
        // A language whose read yields no text is kept as the empty value, so
        // that it is not read again; one whose file exists but could not be
        // read is tested as empty and read again by the next call.
        AllLanguageCache::Read read;
        bool hit = false;
        auto each = [&](size_t i, WView value, platform::FileResult file) {
            const int32_t lang = static_cast<int32_t>(i) + 1;
            if (file != platform::FileResult::kFailed) read.Set(lang, value);
            hit = question.Test(value, nullptr);
            return !hit;
        };
        const size_t languages = static_cast<size_t>(cache.languages());
        if (converted) {
            ProfileValuesReader(profile, profile_key, want.data(), languages, each);
        } else {
            // A key the ANSI code page cannot hold: no file can hold it either.
            for (size_t i = 0; i < languages; ++i)
                if (want[i] && !each(i, WView(), platform::FileResult::kAbsent)) break;
        }
        // The answer stands when no other pass published between this one's
        // look at the cache and its own: the cache then holds what this pass
        // alone would have left. Else the question is asked again of the
        // cache as it now stands.
        const Values* before = cache.Publish(key_, hash_, read);
        if (before == now) return Answer(hit);
    }
}

AllLanguageSearch::AllLanguageSearch(const AllLanguageCache& cache, const char16_t* text,
                                     const char16_t* key)
    : text_(text) {
    if (!text || !key) {
        Refuse();
        return;
    }
    // The text is measured while the key's slot, then its block, come from
    // memory.
    AllLanguageCache::TextScan scan(text);
    CachePass(
        cache, key, [&] { scan.Step(32); },
        [&] {
            scan.Finish();
            text_len_ = scan.size();
            text_units_ = scan.units();
        });
}

AllLanguageComparison::AllLanguageComparison(const AllLanguageCache& cache, const char16_t* text,
                                             const char16_t* key)
    : text_(text), result_(kNullArgument) {
    if (!text || !key) {
        Refuse();
        return;
    }
    result_ = kOk;
    if (!CachePass(
            cache, key, [] {}, [] {}))
        result_ = kNullArgument;
}

template class AllLanguageQuestion<AllLanguageSearch>;
template class AllLanguageQuestion<AllLanguageComparison>;

}  // namespace qx
