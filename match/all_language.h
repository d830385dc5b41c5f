// StrStrAllLang and WcscmpAllLang: does a text contain, or equal, a key's
// value in any language? Each question runs in two passes, so that nothing
// here asks anyone for a file's path:
//   1. the cache pass (the constructor) tests the values kept so far, in
//      ascending order of language; it reads no file and takes no lock;
//   2. when that answers nothing, the caller builds the paths of the
//      languages the cache lacked (unread()) and hands them to ReadFiles,
//      which reads those languages in ascending order up to the first hit,
//      through the profile service, and keeps what it read.
#pragma once
#include <array>
#include <cstdint>

#include "match/all_language_cache.h"
#include "profile/profile_service.h"
#include "util/result_codes.h"

namespace qx {

// What a file pass reads: the path of each language's file, by language - 1;
// null for a language the cache held when the question was asked. An empty
// path names no file that can be read: that language is tested as empty and
// not kept.
struct PassFiles {
    std::array<const char16_t*, AllLanguageCache::kMaxLanguages> path{};
};

// What both questions share: the two passes, over the tests of `Question`
// (the search or the comparison), whose Test(value, units) says whether a
// value answers it; `units` is the value's unit set (AllLanguageCache::
// UnitSet), null for a value just read, whose set only a test that needs it
// makes.
template <class Question>
class AllLanguageQuestion {
public:
    bool answered() const { return answered_; }
    // The languages the cache lacked when the question was asked: those
    // whose paths ReadFiles needs.
    AllLanguageCache::LanguageSet unread() const { return unread_; }
    // The file pass, for the paths of unread() (see PassFiles); afterwards
    // answered() holds.
    void ReadFiles(AllLanguageCache& cache, ProfileService& profile, const PassFiles& files);

protected:
    // The cache pass; false, answering nothing, for a key too long to use.
    // `while_slot` runs while the key's slot comes from memory, `while_block`
    // once, while its block comes (or once the probe ends without one).
    template <class WhileSlot, class WhileBlock>
    bool CachePass(const AllLanguageCache& cache, const char16_t* key, WhileSlot while_slot,
                   WhileBlock while_block);
    // No question to ask (a null argument, an unusable key): the caller's
    // result stands as it is.
    void Refuse() { answered_ = true; }

private:
    // Tests the languages `now` holds beyond the block tested before, in
    // ascending order; true on a hit.
    bool TestNew(const AllLanguageCache::Values* now);
    // The answer, as the last test found it (a hit) or not.
    void Answer(bool hit) {
        static_cast<Question&>(*this).Conclude(hit);
        answered_ = true;
    }

    WView key_;  // a usable key, NUL-terminated
    uint32_t hash_ = 0;
    const AllLanguageCache::Values* seen_ = nullptr;  // the block the last pass tested
    AllLanguageCache::LanguageSet unread_ = 0;
    bool answered_ = false;
};

// StrStrAllLang: the address, inside `text`, of the first occurrence of the
// key's value in the first language that occurs in `text`; null when none
// does, for a null argument or an unusable key.
class AllLanguageSearch : public AllLanguageQuestion<AllLanguageSearch> {
public:
    AllLanguageSearch(const AllLanguageCache& cache, const char16_t* text, const char16_t* key);
    const char16_t* result() const { return hit_; }  // once answered()

private:
    friend class AllLanguageQuestion<AllLanguageSearch>;
    bool Test(WView value, const uint64_t* units);
    void Conclude(bool hit) { hit_ = hit ? found_ : nullptr; }

    const char16_t* text_;
    size_t text_len_ = 0;
    uint64_t text_units_ = 0;
    const char16_t* found_ = nullptr;  // where the last test found its value
    const char16_t* hit_ = nullptr;
};

// WcscmpAllLang: kMatched when `text` equals the key's value in some
// language, kOk when none does, kNullArgument for a null argument or an
// unusable key.
class AllLanguageComparison : public AllLanguageQuestion<AllLanguageComparison> {
public:
    AllLanguageComparison(const AllLanguageCache& cache, const char16_t* text, const char16_t* key);
    int32_t result() const { return result_; }  // once answered()

private:
    friend class AllLanguageQuestion<AllLanguageComparison>;
    bool Test(WView value, const uint64_t* units);
    void Conclude(bool hit) { result_ = hit ? kMatched : kOk; }

    const char16_t* text_;
    int32_t result_;
};

}  // namespace qx
