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

const uint32_t* AllLanguageCache::Probe(WView key, uint32_t hash) const {
    if (capacity_ == 0) return nullptr;
    const size_t mask = capacity_ - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t at = slots_[i];
        if (!at) return &slots_[i];
        const Entry& e = entries_[at - 1];
        if (e.hash == hash && WView(e.key) == key) return &slots_[i];
    }
}

void AllLanguageCache::Rehash(size_t capacity) {
    std::unique_ptr<uint32_t[]> slots(new uint32_t[capacity]());
    const size_t mask = capacity - 1;
    for (size_t n = 0; n < entries_.size(); ++n) {
        size_t i = entries_[n].hash & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = static_cast<uint32_t>(n + 1);
    }
    slots_ = std::move(slots);
    capacity_ = capacity;
}

AllLanguageCache::Values& AllLanguageCache::Slot(WView key) {
    const uint32_t hash = StringTable::Hash(key);
    if (const uint32_t* at = Probe(key, hash); at && *at) return entries_[*at - 1].values;
    // At most 70 % of the slots in use, as in the StringTable.
    if ((entries_.size() + 1) * 10 > capacity_ * 7) Rehash(capacity_ ? capacity_ * 2 : 16);
    entries_.push_back(Entry{std::u16string(key), hash, Values{}});
    // The probe ends on the free slot the key belongs in.
    *const_cast<uint32_t*>(Probe(key, hash)) = static_cast<uint32_t>(entries_.size());
    return entries_.back().values;
}

// Runs the cache pass, then the file pass over the languages not yet cached,
// each in ascending order; `test` sees each value and returns true on a hit.
template <class Test>
bool ResourceController::AllLanguagePass(const char16_t* key, int32_t type, Test test) {
    const WView k(key);
    const AllLanguageCache::Values* cached = Cache.Find(k);
    if (cached) {
        for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang)
            if (cached->Has(lang) && test(cached->Get(lang))) return true;
    }
    // The file pass: the key is converted once for all the files it reads.
    platform::AnsiText narrow_key;
    const bool key_converted = narrow_key.Convert(key);
    AllLanguageCache::Values* slot = nullptr;
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang) {
        if (cached && cached->Has(lang)) continue;
        char16_t path[platform::kMaxPathUnits] = {};
        ResourcePathBuilder(type, lang, path);
        platform::Utf8Decoded value;
        platform::FileResult file = platform::FileResult::kAbsent;
        // A language whose read yields no text is kept as the empty value, so
        // that it is not read again; one whose file exists but could not be
        // read is tested as empty and read again by the next call.
        const WView v =
            key_converted && ProfileStringReader(Profile, path, narrow_key, nullptr, value, file)
                ? WView(value.c_str(), value.size())
                : WView(u"");
        if (file != platform::FileResult::kFailed) {
            if (!slot) slot = &Cache.Slot(k);
            slot->Set(lang, v);
        }
        if (test(v)) return true;
    }
    return false;
}

const char16_t* ResourceController::AllLanguageSearch(const char16_t* text, const char16_t* key,
                                                      int32_t type) {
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
    AllLanguagePass(key, type, [&](WView value) {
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

int32_t ResourceController::AllLanguageComparison(const char16_t* text, const char16_t* key,
                                                  int32_t type) {
    if (!text || !key || WLen(key) > kMaxMatchKeyUnits) return kNullArgument;
    const WView t(text);
    return AllLanguagePass(key, type, [&](WView value) { return value == t; }) ? kMatched : kOk;
}

}  // namespace qx
