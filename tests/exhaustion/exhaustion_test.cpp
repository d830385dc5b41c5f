// Memory exhaustion: one call sequence over all ten functions, run with the
// Nth allocation failing for N = 1, 2, 3, ... until the sequence runs without
// a failure. At every N no exception leaves a call, each result is the normal
// one or the failure the function documents, nothing is written past a
// buffer, a later run without failures gives the right answers again, and a
// white-box controller leaves nothing allocated when it is destroyed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/controller.h"
#include "api/qxres.h"
#include "common/heap_hook.h"
#include "platform/test_roots.h"
#include "unit/support.h"

namespace {

using qxtest::U16;

// ---- The fixture folder ---------------------------------------------------
// Korean, Japanese and English files; the six other languages have none. Each
// numbered group of keys serves one N of the export run, so that every N asks
// the cross-language functions for keys they have never kept.
constexpr int kKeyGroups = 1500;
const char* const kSuffix[] = {"KOR", "JPN", "ENG"};
const char* const kFiles[] = {"QXResKor.ini", "QXResJpn.ini", "QXResEng.ini"};

std::u16string N(int n) {
    return U16(std::to_string(n));
}
std::u16string Sfx(int lang) {
    return U16(kSuffix[lang - 1]);
}

// Key names of group n: a short value, a value long enough to need the heap
// when decoded, and a key long enough to need the heap when converted.
std::u16string ShortKey(int n) {
    return u"X" + N(n);
}
std::u16string LongValueKey(int n) {
    return u"L" + N(n);
}
std::u16string LongKey(int n) {
    return u"K" + N(n) + u"_" + std::u16string(150, u'Q');
}

// Values as the direct reads see them (the table's values keep the LF).
std::u16string ShortValue(int n, int lang) {
    return u"x" + N(n) + u" " + Sfx(lang);
}
std::u16string LongValue(int n, int lang) {
    return u"long " + Sfx(lang) + u" " + N(n) + u" " + std::u16string(200, u'v');
}
std::u16string LongKeyValue(int n, int lang) {
    return u"k" + N(n) + u" " + Sfx(lang);
}

std::string LanguageFile(int lang) {
    const std::string s = kSuffix[lang - 1];
    std::string f = "\xEF\xBB\xBF[STRINGTABLE]\r\n";
    f += "PRODUCT_NAME=Qx " + s + "\r\n";
    f += "OK=OK " + s + "\r\n";
    f += "WINDOW_TITLE= - Main " + s + "\r\n";
    for (int n = 0; n < kKeyGroups; ++n) {
        f += qxtest::U8(ShortKey(n)) + "=" + qxtest::U8(ShortValue(n, lang)) + "\r\n";
        f += qxtest::U8(LongValueKey(n)) + "=" + qxtest::U8(LongValue(n, lang)) + "\r\n";
        f += qxtest::U8(LongKey(n)) + "=" + qxtest::U8(LongKeyValue(n, lang)) + "\r\n";
    }
    return f;
}

// ---- The two ways in ------------------------------------------------------
class Api {
public:
    virtual ~Api() = default;
    virtual int32_t SetResourceFolderPath(const char16_t* path, uint32_t count) = 0;
    virtual int32_t SetResourceInfo(int32_t type, int32_t language) = 0;
    virtual int32_t GetResource(const char16_t* key, char16_t* buffer, uint32_t count) = 0;
    virtual const char16_t* GetResourceByKey(const char16_t* key) = 0;
    virtual const char16_t* GetResourceByKeyEX(const char16_t* key) = 0;
    virtual int32_t GetResourceEX(int32_t type, int32_t language, const char16_t* key,
                                  char16_t* buffer, int32_t count) = 0;
    virtual const char16_t* StrStrAllLangEX(const char16_t* text, const char16_t* key,
                                            int32_t type) = 0;
    virtual int32_t WcscmpAllLangEX(const char16_t* text, const char16_t* key, int32_t type) = 0;
    // The plain forms are the EX forms with type 1 in the white-box view.
    virtual const char16_t* StrStrAllLang(const char16_t* text, const char16_t* key) {
        return StrStrAllLangEX(text, key, QXRES_TYPE_LANGUAGE);
    }
    virtual int32_t WcscmpAllLang(const char16_t* text, const char16_t* key) {
        return WcscmpAllLangEX(text, key, QXRES_TYPE_LANGUAGE);
    }
};

// The exported C functions of the process-wide controller.
class Exports : public Api {
    static const qxres_wchar* W(const char16_t* s) {
        return reinterpret_cast<const qxres_wchar*>(s);
    }
    static qxres_wchar* W(char16_t* s) { return reinterpret_cast<qxres_wchar*>(s); }
    static const char16_t* U(const qxres_wchar* s) { return reinterpret_cast<const char16_t*>(s); }

public:
    int32_t SetResourceFolderPath(const char16_t* p, uint32_t n) override {
        return ::SetResourceFolderPath(W(p), n);
    }
    int32_t SetResourceInfo(int32_t t, int32_t l) override { return ::SetResourceInfo(t, l); }
    int32_t GetResource(const char16_t* k, char16_t* b, uint32_t n) override {
        return ::GetResource(W(k), W(b), n);
    }
    const char16_t* GetResourceByKey(const char16_t* k) override {
        return U(::GetResourceByKey(W(k)));
    }
    const char16_t* GetResourceByKeyEX(const char16_t* k) override {
        return U(::GetResourceByKeyEX(W(k)));
    }
    int32_t GetResourceEX(int32_t t, int32_t l, const char16_t* k, char16_t* b,
                          int32_t n) override {
        return ::GetResourceEX(t, l, W(k), W(b), n);
    }
    const char16_t* StrStrAllLangEX(const char16_t* x, const char16_t* k, int32_t t) override {
        return U(::StrStrAllLangEX(W(x), W(k), t));
    }
    int32_t WcscmpAllLangEX(const char16_t* x, const char16_t* k, int32_t t) override {
        return ::WcscmpAllLangEX(W(x), W(k), t);
    }
    const char16_t* StrStrAllLang(const char16_t* x, const char16_t* k) override {
        return U(::StrStrAllLang(W(x), W(k)));
    }
    int32_t WcscmpAllLang(const char16_t* x, const char16_t* k) override {
        return ::WcscmpAllLang(W(x), W(k));
    }
};

// A controller of its own, each operation wrapped as the exports wrap it,
// except that only std::bad_alloc is expected to arrive.
class WhiteBox : public Api {
    template <class R, class F>
    static R Wrap(R on_failure, F f) {
        try {
            return f();
        } catch (const std::bad_alloc&) {
            return on_failure;
        } catch (...) {
            ADD_FAILURE() << "an exception other than std::bad_alloc left the controller";
            return on_failure;
        }
    }

public:
    explicit WhiteBox(qx::ResourceController& c) : c_(c) {}
    int32_t SetResourceFolderPath(const char16_t* p, uint32_t n) override {
        return Wrap(int32_t{QXRES_NULL_ARGUMENT}, [&] { return c_.SetResourceFolderPath(p, n); });
    }
    int32_t SetResourceInfo(int32_t t, int32_t l) override {
        return Wrap(int32_t{QXRES_NOT_LOADED}, [&] { return c_.SetResourceInfo(t, l); });
    }
    int32_t GetResource(const char16_t* k, char16_t* b, uint32_t n) override {
        return Wrap(int32_t{QXRES_NULL_ARGUMENT}, [&] { return c_.GetResource(k, b, n); });
    }
    const char16_t* GetResourceByKey(const char16_t* k) override {
        return Wrap(static_cast<const char16_t*>(nullptr), [&] { return c_.GetResourceByKey(k); });
    }
    const char16_t* GetResourceByKeyEX(const char16_t* k) override {
        return Wrap(static_cast<const char16_t*>(nullptr),
                    [&] { return c_.GetResourceByKeyEX(k); });
    }
    int32_t GetResourceEX(int32_t t, int32_t l, const char16_t* k, char16_t* b,
                          int32_t n) override {
        return Wrap(int32_t{QXRES_NOT_LOADED}, [&] { return c_.GetResourceEX(t, l, k, b, n); });
    }
    const char16_t* StrStrAllLangEX(const char16_t* x, const char16_t* k, int32_t t) override {
        return Wrap(static_cast<const char16_t*>(nullptr),
                    [&] { return c_.AllLanguageSearch(x, k, t); });
    }
    int32_t WcscmpAllLangEX(const char16_t* x, const char16_t* k, int32_t t) override {
        return Wrap(int32_t{QXRES_OK}, [&] { return c_.AllLanguageComparison(x, k, t); });
    }

private:
    qx::ResourceController& c_;
};

// ---- The sequence ---------------------------------------------------------
// What one call gave: its result code (for a pointer: where it points) and
// the text it delivered.
struct Outcome {
    int64_t code = 0;
    std::u16string text;
};
bool operator==(const Outcome& a, const Outcome& b) {
    return a.code == b.code && a.text == b.text;
}
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{" << o.code << ", \"" << qxtest::U8(o.text) << "\"}";
}

constexpr int64_t kNull = -1, kCallersKey = -2, kLibraryText = -3, kPastCount = -4;

struct Step {
    std::string name;
    std::function<Outcome(Api&)> call;
    Outcome normal;
    Outcome failure;         // the documented result under memory exhaustion
    bool failure_code_only;  // a failed call's buffer holds nothing to compare
};

// A buffer with guard units after `count`; a write past count is an outcome
// of its own.
template <class F>
Outcome BufferCall(size_t count, F call) {
    std::vector<char16_t> buf(count + 8, 0xCAFE);
    int32_t r;
    {
        qxheap::Counting on;
        r = call(buf.data(), count);
    }
    for (size_t i = count; i < buf.size(); ++i)
        if (buf[i] != 0xCAFE) return {kPastCount, u""};
    return {r, r == QXRES_OK ? std::u16string(buf.data()) : u""};
}

template <class F>
Outcome CodeCall(F call) {
    qxheap::Counting on;
    return {call(), u""};
}

// Where a lookup's pointer points: null, the caller's key, or library text.
template <class F>
Outcome LookupCall(const std::u16string& key, F call) {
    const char16_t* p;
    {
        qxheap::Counting on;
        p = call(key.c_str());
    }
    if (!p) return {kNull, u""};
    if (p == key.c_str()) return {kCallersKey, u""};
    return {kLibraryText, p};
}

// A search's result: null, or its offset inside the caller's text.
template <class F>
Outcome SearchCall(const std::u16string& text, F call) {
    const char16_t* p;
    {
        qxheap::Counting on;
        p = call(text.c_str());
    }
    if (!p) return {kNull, u""};
    if (p < text.c_str() || p >= text.c_str() + text.size()) return {kPastCount, u"outside"};
    return {p - text.c_str(), u""};
}

std::vector<Step> Sequence(const std::u16string& folder, int n) {
    std::vector<Step> s;
    const std::u16string x = ShortKey(n), l = LongValueKey(n), k = LongKey(n);
    const std::u16string title = u"Qx KOR\n - Main KOR\n";
    const Outcome fail66{QXRES_NULL_ARGUMENT, u""}, fail1{QXRES_NOT_LOADED, u""},
        fail_null{kNull, u""}, fail0{QXRES_OK, u""};

    s.push_back({"SetResourceFolderPath",
                 [folder](Api& a) {
                     return CodeCall([&] { return a.SetResourceFolderPath(folder.c_str(), 260); });
                 },
                 {QXRES_OK, u""},
                 fail66,
                 false});
    s.push_back({"SetResourceInfo(1, Korean)",
                 [](Api& a) { return CodeCall([&] { return a.SetResourceInfo(1, 1); }); },
                 {QXRES_OK, u""},
                 fail1,
                 false});
    s.push_back({"GetResource(short key)",
                 [x](Api& a) {
                     return BufferCall(64, [&](char16_t* b, size_t c) {
                         return a.GetResource(x.c_str(), b, static_cast<uint32_t>(c));
                     });
                 },
                 {QXRES_OK, ShortValue(n, 1) + u"\n"},
                 fail66,
                 true});
    s.push_back({"GetResource(title)",
                 [](Api& a) {
                     return BufferCall(64, [&](char16_t* b, size_t c) {
                         return a.GetResource(u"WINDOW_TITLE", b, static_cast<uint32_t>(c));
                     });
                 },
                 {QXRES_OK, title},
                 fail66,
                 true});
    s.push_back({"GetResourceByKey(short key)",
                 [x](Api& a) {
                     return LookupCall(
                         x, [&](const char16_t* key) { return a.GetResourceByKey(key); });
                 },
                 {kLibraryText, ShortValue(n, 1) + u"\n"},
                 fail_null,
                 false});
    s.push_back({"GetResourceByKey(absent)",
                 [](Api& a) {
                     return LookupCall(
                         u"NOPE", [&](const char16_t* key) { return a.GetResourceByKey(key); });
                 },
                 {kCallersKey, u""},
                 fail_null,
                 false});
    s.push_back({"GetResourceByKeyEX(title)",
                 [](Api& a) {
                     return LookupCall(u"WINDOW_TITLE", [&](const char16_t* key) {
                         return a.GetResourceByKeyEX(key);
                     });
                 },
                 {kLibraryText, title},
                 fail_null,
                 false});
    s.push_back({"GetResourceEX(Japanese, long value)",
                 [l](Api& a) {
                     return BufferCall(512, [&](char16_t* b, size_t c) {
                         return a.GetResourceEX(1, 2, l.c_str(), b, static_cast<int32_t>(c));
                     });
                 },
                 {QXRES_OK, LongValue(n, 2)},
                 fail1,
                 true});
    s.push_back({"GetResourceEX(English, long key)",
                 [k](Api& a) {
                     return BufferCall(64, [&](char16_t* b, size_t c) {
                         return a.GetResourceEX(1, 3, k.c_str(), b, static_cast<int32_t>(c));
                     });
                 },
                 {QXRES_OK, LongKeyValue(n, 3)},
                 fail1,
                 true});
    const std::u16string press = u"press " + ShortValue(n, 2) + u" now";
    s.push_back({"StrStrAllLang(short key)",
                 [x, press](Api& a) {
                     return SearchCall(
                         press, [&](const char16_t* t) { return a.StrStrAllLang(t, x.c_str()); });
                 },
                 {6, u""},
                 fail_null,
                 false});
    const std::u16string long_text = u"[" + LongValue(n, 3) + u"]";
    s.push_back({"StrStrAllLangEX(long value)",
                 [l, long_text](Api& a) {
                     return SearchCall(long_text, [&](const char16_t* t) {
                         return a.StrStrAllLangEX(t, l.c_str(), 1);
                     });
                 },
                 {1, u""},
                 fail_null,
                 false});
    const std::u16string japanese = LongKeyValue(n, 2);
    s.push_back({"WcscmpAllLang(long key)",
                 [k, japanese](Api& a) {
                     return CodeCall([&] { return a.WcscmpAllLang(japanese.c_str(), k.c_str()); });
                 },
                 {QXRES_MATCHED, u""},
                 fail0,
                 false});
    s.push_back({"WcscmpAllLangEX(no language)",
                 [x](Api& a) {
                     return CodeCall([&] { return a.WcscmpAllLangEX(u"nothing", x.c_str(), 1); });
                 },
                 {QXRES_OK, u""},
                 fail0,
                 false});
    // The default folder: its setting is looked up, and nothing is there.
    s.push_back({"SetResourceFolderPath(default)",
                 [](Api& a) { return CodeCall([&] { return a.SetResourceFolderPath(u"", 1); }); },
                 {QXRES_OK, u""},
                 fail66,
                 false});
    s.push_back({"SetResourceInfo(1, Japanese) from the default folder",
                 [](Api& a) { return CodeCall([&] { return a.SetResourceInfo(1, 2); }); },
                 {QXRES_NOT_LOADED, u""},
                 fail1,
                 false});
    s.push_back(s.front());
    return s;
}

// Runs `steps` once; gives the index of the step in which the armed failure
// happened, or -1.
int RunSteps(Api& api, const std::vector<Step>& steps, std::vector<Outcome>& got) {
    int fired_at = -1;
    got.clear();
    for (size_t i = 0; i < steps.size(); ++i) {
        got.push_back(steps[i].call(api));
        if (fired_at < 0 && qxheap::Fired()) fired_at = static_cast<int>(i);
    }
    return fired_at;
}

bool IsFailure(const Step& s, const Outcome& o) {
    return s.failure_code_only ? o.code == s.failure.code : o == s.failure;
}

// The armed run: every step before the failing one, and (when `strict`)
// every step after it, gives its normal outcome; the failing step gives its
// normal outcome or its documented failure.
void CheckArmedRun(const std::vector<Step>& steps, const std::vector<Outcome>& got, int fired_at,
                   bool strict) {
    SCOPED_TRACE(fired_at < 0 ? "a run without a failure" : "the run with the failure");
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        ASSERT_NE(got[i].code, kPastCount) << "written past the caller's count";
        if (static_cast<int>(i) == fired_at) {
            EXPECT_TRUE(got[i] == steps[i].normal || IsFailure(steps[i], got[i])) << got[i];
        } else if (fired_at < 0 || static_cast<int>(i) < fired_at || strict) {
            EXPECT_EQ(got[i], steps[i].normal);
        }
    }
}

// ---- Tests ----------------------------------------------------------------
class Exhaustion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new qxtest::TempDir;
        for (int lang = 1; lang <= 3; ++lang) dir_->Write(kFiles[lang - 1], LanguageFile(lang));
        // No default folder: the machine-wide roots point into an empty folder.
        etc_ = new std::string(dir_->path() + "/etc");
        win_ = new std::string(dir_->path() + "/win");
        qx::platform::SetPosixRootsForTesting(etc_->c_str(), win_->c_str());
    }
    static void TearDownTestSuite() {
        qx::platform::SetPosixRootsForTesting(nullptr, nullptr);
        delete dir_;
        delete etc_;
        delete win_;
    }
    void TearDown() override { qxheap::FailNth(0); }

    static qxtest::TempDir* dir_;
    static std::string *etc_, *win_;
};
qxtest::TempDir* Exhaustion::dir_ = nullptr;
std::string* Exhaustion::etc_ = nullptr;
std::string* Exhaustion::win_ = nullptr;

constexpr int64_t kMaxN = 20000;  // far more allocations than the sequence makes

// The allocation functions themselves: each form fails exactly when its turn
// comes, and the live count returns to where it was.
TEST(AllocHook, FailsTheNthAllocationOfEveryForm) {
    for (int form = 0; form < 6; ++form) {
        SCOPED_TRACE(form);
        const int64_t live = qxheap::Live();
        qxheap::FailNth(2);
        qxheap::SetCounting(true);
        void* first = ::operator new(8);
        bool threw = false;
        void* second = nullptr;
        try {
            switch (form) {
                case 0:
                    second = ::operator new(8);
                    break;
                case 1:
                    second = ::operator new[](8);
                    break;
                case 2:
                    second = ::operator new(8, std::align_val_t(64));
                    break;
                case 3:
                    second = ::operator new[](8, std::align_val_t(64));
                    break;
                case 4:
                    second = ::operator new(8, std::nothrow);
                    break;
                default:
                    second = ::operator new(8, std::align_val_t(64), std::nothrow);
                    break;
            }
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        void* third = ::operator new(8, std::align_val_t(64));
        qxheap::SetCounting(false);
        EXPECT_TRUE(qxheap::Fired());
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(threw, form < 4);
        EXPECT_NE(third, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(third) % 64, 0u);
        EXPECT_EQ(qxheap::Counted(), 3);
        ::operator delete(first);
        ::operator delete(third, std::align_val_t(64));
        EXPECT_EQ(qxheap::Live(), live);
    }
    qxheap::FailNth(0);
}

// The profile service either keeps every file it reads (its allocations for
// the kept sections are then in the sequence) or keeps none and reads each
// time: the fixture files are new, and whether they count as settled would
// otherwise depend on how long the run takes.
struct Keeping {
    const char* name;
    int64_t granularity_ns;
};
void PrintTo(const Keeping& k, std::ostream* os) {
    *os << k.name;
}
class ExhaustionWhiteBox : public Exhaustion, public ::testing::WithParamInterface<Keeping> {
protected:
    std::unique_ptr<qx::ResourceController> NewController() const {
        auto c = std::make_unique<qx::ResourceController>();
        c->set_profile_granularity_ns(GetParam().granularity_ns);
        return c;
    }
};

// A controller of its own for each N: the failure may leave the table short
// of keys or the profile service without a kept file, and a second run of the
// same sequence without failures must still give every normal answer; once
// destroyed, the controller has given back everything it took.
TEST_P(ExhaustionWhiteBox, ControllerPerFailedAllocation) {
    const std::vector<Step> steps = Sequence(dir_->wpath(), 0);
    std::vector<Outcome> got;
    got.reserve(steps.size());
    {
        // Without failures the sequence gives its normal outcomes twice.
        auto c = NewController();
        WhiteBox api(*c);
        qxheap::FailNth(0);
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(RunSteps(api, steps, got), -1);
            CheckArmedRun(steps, got, -1, true);
        }
        ASSERT_FALSE(HasFailure());
    }
    int64_t n = 1;
    for (; n < kMaxN; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        const int64_t live = qxheap::Live();
        bool fired;
        {
            auto c = NewController();
            WhiteBox api(*c);
            qxheap::FailNth(n);
            const int fired_at = RunSteps(api, steps, got);
            fired = fired_at >= 0;
            CheckArmedRun(steps, got, fired_at, false);
            qxheap::FailNth(0);
            EXPECT_EQ(RunSteps(api, steps, got), -1);
            CheckArmedRun(steps, got, -1, true);
        }
        // (A failure reported above keeps its message allocated.)
        if (!HasFailure()) {
            EXPECT_EQ(qxheap::Live(), live) << "blocks not given back";
        }
        if (HasFailure() || !fired) break;
    }
    EXPECT_LT(n, kMaxN);
    EXPECT_GT(n, 5) << "the sequence should allocate: is the hook in place?";
    RecordProperty("allocations", std::to_string(n - 1));
}

INSTANTIATE_TEST_SUITE_P(Profile, ExhaustionWhiteBox,
                         ::testing::Values(Keeping{"KeepsEveryFile", -(int64_t{1} << 62)},
                                           Keeping{"KeepsNone", int64_t{1} << 62}),
                         [](const auto& test) { return std::string(test.param.name); });

// Through the exported functions of the process-wide controller. Its table
// holds every key from the start (the table only grows), and each N asks for
// keys of its own group, so every step after the failing one must give its
// normal answer too; then the same calls again, without failures, must give
// their normal answers: a failure is never kept.
TEST_F(Exhaustion, ExportsPerFailedAllocation) {
    Exports api;
    {
        const std::vector<Step> warm = Sequence(dir_->wpath(), kKeyGroups - 1);
        std::vector<Outcome> got;
        qxheap::FailNth(0);
        ASSERT_EQ(RunSteps(api, warm, got), -1);
        CheckArmedRun(warm, got, -1, true);
        ASSERT_FALSE(HasFailure());
    }
    int64_t n = 1;
    for (; n < kKeyGroups - 1; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        const std::vector<Step> steps = Sequence(dir_->wpath(), static_cast<int>(n));
        std::vector<Outcome> got;
        got.reserve(steps.size());
        qxheap::FailNth(n);
        const int fired_at = RunSteps(api, steps, got);
        CheckArmedRun(steps, got, fired_at, true);
        qxheap::FailNth(0);
        EXPECT_EQ(RunSteps(api, steps, got), -1);
        CheckArmedRun(steps, got, -1, true);
        if (HasFailure() || fired_at < 0) break;
    }
    EXPECT_LT(n, kKeyGroups - 1) << "more allocations than key groups";
    EXPECT_GT(n, 5) << "the sequence should allocate: is the hook in place?";
    RecordProperty("allocations", std::to_string(n - 1));
}

}  // namespace
