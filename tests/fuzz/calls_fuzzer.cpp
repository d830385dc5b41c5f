// Sequences of calls of the ten exported functions, in-process, over a small
// resource folder made at start. The input decodes into calls with arbitrary
// keys, texts, counts, types, languages and folder paths; after each call the
// result must be one the header documents for those arguments, nothing may be
// written past the caller's count, and a returned pointer must be null, the
// caller's own key, inside the caller's text, the title buffer, or a stored
// value that stays where it is, unchanged, for the life of the process.
// It moves into its scratch folder (bare file names open from the current
// directory): give the corpus and -artifact_prefix as absolute paths.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "api/controller.h"
#include "api/languages.h"
#include "api/qxres.h"
#include "fuzz_support.h"
#include "platform/path.h"
#include "platform/test_roots.h"
#include "util/utf.h"

namespace {

using qx::WView;
using qxfuzz::Input;

// The result is the string's own storage, so it compares equal to a pointer the library hands back
// for the same string. It goes stale once the string is changed or destroyed.
const qxres_wchar* W(const std::u16string& s) {
    return reinterpret_cast<const qxres_wchar*>(s.c_str());
}
const char16_t* U(const qxres_wchar* p) {
    return reinterpret_cast<const char16_t*>(p);
}

// Each language's key suffix and file name, from the one table of them.
std::string Suffix(int lang) {
    return qx::ToUtf8(qx::LanguageCatalogue(lang).suffix);
}
std::string FileName(int lang) {
    return qx::ToUtf8(qx::LanguageCatalogue(lang).file_name);
}

// The folder: languages 1..8 (Chinese Traditional has no file), English as
// UTF-16LE (the direct reads see its bytes as they are), the rest UTF-8 with
// a BOM; a default folder and a current directory of their own.
struct Fixture {
    std::string res, def_root, cwd;
    std::vector<std::string> etc_roots;  // kept by pointer once set
    std::u16string wres, wdef, wfile;
    std::vector<std::u16string> keys;
    std::vector<std::u16string> values;
};

std::string LanguageFile(int lang, const std::string& extra) {
    const std::string s = Suffix(lang);
    std::string f = "[OTHER]\nOK=not this one\n[STRINGTABLE]\r\n";
    f += "PRODUCT_NAME=Qx " + s + "\n";
    f += "OK=OK " + s + "\n";
    f += "CANCEL=Cancel " + s + "\r\n";
    f += "WINDOW_TITLE= - Main " + s + "\n";
    // 1020 units leave room for three more before the 1023-unit cut of a title, so "Qx " and a
    // suffix do not fit whole beside it.
    f += "LONG_TITLE=" + std::string(1020, 'T') + "\n";
    f += "SHARED=same everywhere\n";
    f += "EMPTY=\n";
    f += "ONLY_" + s + "=only " + s + "\n";
    f += "ESC=tab\\there\\nnext \\\\ end " + s + "\n";
    f += " SPACED =spaced " + s + "\n";
    f += "BIG=" + std::string(1500, 'b') + "\n";
    f += "NOVALUE\n";
    // The lengths stand around kMaxMatchKey: keys of 255 and 256 units may be matched across
    // languages, while one of 257 must be refused even though the files hold it.
    for (size_t n : {size_t{255}, size_t{256}, size_t{257}})
        f += std::string(n, 'K') + "=v" + std::to_string(n) + s + "\n";
    f += extra;
    return f;
}

// Adds a zero high byte to each character, which is UTF-16LE only for ASCII: "OK" becomes FF FE 4F
// 00 4B 00.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += c, out += '\0';
    return out;
}

// The first call writes the files, moves into the scratch folder and sets the roots; later calls
// only return the fixture. The fixture must be finished before the second static runs, since that
// one uses its paths.
const Fixture& Fix() {
    static const Fixture fx = [] {
        Fixture f;
        const std::string root = qxfuzz::ScratchDir();
        f.res = root + "/res";
        f.def_root = root + "/win";
        f.cwd = root + "/cwd";
        const std::string def = f.def_root + "/Talvern/PLV";
        std::filesystem::create_directories(f.res);
        std::filesystem::create_directories(def);
        std::filesystem::create_directories(f.cwd);
        for (int lang = 1; lang <= 8; ++lang) {
            const std::string body = LanguageFile(lang, "");
            const std::string bytes = lang == 3 ? Utf16Le(body) : "\xEF\xBB\xBF" + body;
            qxfuzz::WriteFile(f.res + "/" + FileName(lang), bytes.data(), bytes.size());
            // DEF stands only in this folder's files, so finding it shows that the default
            // folder's text was loaded.
            const std::string d = "\xEF\xBB\xBF" + LanguageFile(lang, "DEF=default\n");
            qxfuzz::WriteFile(def + "/" + FileName(lang), d.data(), d.size());
        }
        const std::string bare = "\xEF\xBB\xBF[STRINGTABLE]\nBARE=bare name\nOK=OK bare\n";
        qxfuzz::WriteFile(f.cwd + "/QXResKor.ini", bare.data(), bare.size());
        f.wres = qxfuzz::Widen(f.res);
        f.wdef = qxfuzz::Widen(def);
        f.wfile = qxfuzz::Widen(f.res + "/QXResKor.ini");
        // A mix of keys that each file holds, that one language holds, and that no file holds. The
        // empty key and "A=B" can never be stored, because an entry's key is non-empty and has no
        // "=".
        for (const char* k : {"PRODUCT_NAME", "OK",     "CANCEL", "WINDOW_TITLE",
                              "LONG_TITLE",   "SHARED", "EMPTY",  "ONLY_JPN",
                              "ONLY_CZE",     "ESC",    "SPACED", "BIG",
                              "NOVALUE",      "DEF",    "BARE",   "NOPE",
                              "XTITLE",       "TITLE",  "",       "A=B"})
            f.keys.push_back(qxfuzz::Widen(k));
        for (size_t n : {size_t{255}, size_t{256}, size_t{257}, size_t{1000}})
            f.keys.push_back(std::u16string(n, u'K'));
        // Four values for each of eight languages, then three common ones, make 35 texts for
        // TakeText. "v256" belongs to the longest key the cross-language calls accept.
        for (int lang = 1; lang <= 8; ++lang) {
            const std::string s = Suffix(lang);
            for (const std::string& v : {"OK " + s, "Cancel " + s, " - Main " + s, "v256" + s})
                f.values.push_back(qxfuzz::Widen(v));
        }
        f.values.push_back(u"same everywhere");
        f.values.push_back(u"");
        f.values.push_back(u"Resource Error");
        // Stand-ins for the registry value: none, one naming the default
        // folder, one too long to be a folder, one among comments and noise.
        const std::string etc = root + "/etc";
        // The order matters at one place: index 0 is the root in force at start, and its folder is
        // never created, so no setting is found there.
        f.etc_roots = {etc + "/none", etc + "/good", etc + "/long", etc + "/noise"};
        const std::string conf = "/TALVERN/QXDirectory.conf";
        std::filesystem::create_directories(etc + "/good/TALVERN");
        std::filesystem::create_directories(etc + "/long/TALVERN");
        std::filesystem::create_directories(etc + "/noise/TALVERN");
        const std::string good = "QXPLVPath=" + f.res + "\n";
        const std::string long_value = "qxplvpath=" + std::string(300, 'd') + "\n";
        const std::string noise =
            "# QXPLVPath=/nowhere\n;x\n\nQXPLVPathX=/no\nqxPLVpath=" + def + "\r\n";
        qxfuzz::WriteFile(etc + "/good" + conf, good.data(), good.size());
        qxfuzz::WriteFile(etc + "/long" + conf, long_value.data(), long_value.size());
        qxfuzz::WriteFile(etc + "/noise" + conf, noise.data(), noise.size());
        return f;
    }();
    // Bare names open from the current directory; the default folder's roots
    // (kept by pointer) point into the scratch folder.
    static const bool placed = [] {
        FUZZ_CHECK(::chdir(fx.cwd.c_str()) == 0);
        // The pointers stay valid because the fixture is static and its strings are not changed
        // after this; growing etc_roots later would leave them dangling.
        qx::platform::SetPosixRootsForTesting(fx.etc_roots[0].c_str(), fx.def_root.c_str());
        return true;
    }();
    (void)placed;
    return fx;
}

// Units the random strings are made of: the parts keys and values are made
// of, and a few that every conversion must survive.
const char16_t kAlphabet[] = {u'A',   u'K',  u'O',   u'T',   u'I',   u'L',   u'E',
                              u'_',   u'=',  u' ',   u'/',   u'.',   u'\\',  u'\n',
                              u'\r',  u'\t', 0x00E9, 0xAC00, 0xD800, 0xDC00, 0xFFFD,
                              0x001A, u'"',  u'\'',  u'[',   u']',   u';',   u'x'};

// The length is 0 to max, and exhausted input gives an empty string. The alphabet has no NUL, so
// size() is also the length the library sees; it does have lone surrogates, so the result need not
// be valid UTF-16.
std::u16string RandomUnits(Input& in, size_t max) {
    std::u16string s;
    const size_t n = in.Byte() % (max + 1);
    for (size_t i = 0; i < n; ++i) s += kAlphabet[in.Byte() % (sizeof kAlphabet / 2)];
    return s;
}

// A key: null, one of the fixture's, or random units.
bool TakeKey(Input& in, std::u16string& key) {
    // Of sixteen remainders, 0 gives null, 1 to 11 a fixture key and 12 to 15 random units. For
    // example 37 leaves 5, so key 37 % 24 = 13 is taken, which is DEF. On false `key` is left as
    // it was.
    const uint8_t sel = in.Byte();
    const Fixture& f = Fix();
    if (sel % 16 == 0) return false;
    if (sel % 16 < 12)
        key = f.keys[sel % f.keys.size()];
    else
        key = RandomUnits(in, 24);
    return true;
}

bool TakeText(Input& in, std::u16string& text) {
    const uint8_t sel = in.Byte();
    const Fixture& f = Fix();
    if (sel % 16 == 0) return false;
    text = f.values[sel % f.values.size()];
    // Units in front move a match away from the start of the text, so the returned pointer must
    // carry an offset. The bits combine: 0x31 adds units on both sides, while 0x40 replaces
    // whatever was built before.
    if (sel & 0x10) text = RandomUnits(in, 8) + text;
    if (sel & 0x20) text += RandomUnits(in, 8);
    if (sel & 0x40) text = RandomUnits(in, 24);
    return true;
}

int32_t TakeType(Input& in) {
    static const int32_t kTypes[] = {1, 1, 1, 1, 2, 4, 8, 16, 32, 256, 512, 768, 4096, 0, 3, -1};
    const uint8_t sel = in.Byte();
    // The top sixteen selectors read four more bytes for an arbitrary type; the others pick from
    // the table, where type 1 is repeated so that most of its weight falls on one type that loads.
    if (sel >= 240) return static_cast<int32_t>(in.U32());
    return kTypes[sel % 16];
}

int32_t TakeLanguage(Input& in) {
    const uint8_t sel = in.Byte();
    if (sel >= 240) return static_cast<int32_t>(in.U32());
    static const int32_t kOdd[] = {-1, 10, INT32_MIN, INT32_MAX};
    // Remainders 0 to 9 are languages as they stand, 10 to 13 pick an invalid one: 25 % 14 = 11
    // gives kOdd[1], which is 10, the first value above the range.
    return sel % 14 < 10 ? sel % 14 : kOdd[sel % 14 - 10];
}

// A caller's buffer of `count` units with canaries after it; `Untouched`
// and `Cleared` tell what became of its own units.
class Guarded {
public:
    static constexpr size_t kCanary = 8;
    // Both marks are non-zero, so an untouched unit cannot pass for a cleared one, and they
    // differ, so the fill running over the end would show too.
    static constexpr char16_t kFill = 0xBEEF, kGuard = 0xCAFE;
    explicit Guarded(size_t count) : count_(count), units_(count + kCanary, kGuard) {
        std::fill(units_.begin(), units_.begin() + static_cast<std::ptrdiff_t>(count), kFill);
    }
    // Never null, even for a count of 0: it then points at the first canary, so a single unit
    // written by the library is caught.
    qxres_wchar* data() { return reinterpret_cast<qxres_wchar*>(units_.data()); }
    const char16_t* units() const { return units_.data(); }
    void CheckCanaries() const {
        for (size_t i = count_; i < units_.size(); ++i) FUZZ_CHECK(units_[i] == kGuard);
    }
    bool Untouched() const {
        for (size_t i = 0; i < count_; ++i)
            if (units_[i] != kFill) return false;
        return true;
    }
    bool Cleared() const {
        for (size_t i = 0; i < count_; ++i)
            if (units_[i] != 0) return false;
        return true;
    }
    // A NUL-terminated text, every unit after it up to count zero.
    bool HoldsText(size_t& len) const {
        // `len` is set on false as well. With a count of 5, "OK" must leave O, K, 0, 0, 0 and
        // gives 2; a count of 0 fails, as there is no room for the NUL.
        len = 0;
        while (len < count_ && units_[len]) ++len;
        if (len == count_) return false;
        for (size_t i = len; i < count_; ++i)
            if (units_[i] != 0) return false;
        return true;
    }

private:
    size_t count_;
    std::vector<char16_t> units_;
};

// Stored values handed out by GetResourceByKey(EX): where and what.
std::map<const char16_t*, std::u16string>& StableValues() {
    // Kept across inputs, not just calls, because the library's table lives as long as the process
    // and a stored value may not move between inputs either.
    static std::map<const char16_t*, std::u16string> values;
    return values;
}

void CheckStableValues() {
    for (const auto& [where, text] : StableValues()) FUZZ_CHECK(WView(where) == text);
}

void CheckLookupPointer(const qxres_wchar* got, const std::u16string* key, bool ex) {
    qx::ResourceController& c = *qx::Controller();
    if (!key) {
        FUZZ_CHECK(got == nullptr);
        return;
    }
    const std::optional<WView> stored = c.table().Find(*key);
    if (!stored) {
        // Compares addresses, not text: the plain call must give back the very pointer it was
        // passed. `key` must therefore be the caller's own string and not a copy.
        FUZZ_CHECK(got == (ex ? nullptr : W(*key)));
        return;
    }
    FUZZ_CHECK(got != nullptr);
    // A title is composed in a shared buffer that later lookups may rewrite, so it is checked here
    // and kept out of StableValues.
    if (U(got) == c.title_buffer()) {
        FUZZ_CHECK(qx::IsTitleKey(key->c_str()) && c.table().Contains(u"PRODUCT_NAME"));
        return;
    }
    FUZZ_CHECK(U(got) == stored->data());
    // The first sighting of an address stores a copy of its text; emplace leaves an existing copy
    // alone, so a later sighting is compared with the first one.
    auto [it, fresh] = StableValues().emplace(U(got), std::u16string(*stored));
    FUZZ_CHECK(it->second == *stored);
    (void)fresh;
}

// Which languages of `key` the cross-language cache held before a call.
uint16_t CachedBefore(const std::u16string& key) {
    // Bit lang - 1 stands for a language, and a key the cache lacks gives 0. This has to be read
    // before the exported call, which adds languages to the same entry.
    const auto* v = qx::Controller()->cache().Find(key);
    return v ? v->present() : 0;
}

// Whether the path of (type, lang) names no file: a folder too long for the
// file name.
bool PathUnusable(int32_t type, int32_t lang) {
    char16_t path[qx::platform::kMaxPathUnits] = {};
    qx::Controller()->ResourcePathBuilder(type, lang, path);
    return path[0] == 0;
}

// The documented order: kept languages first, then the others, ascending in
// each pass; `test` decides a hit. Every language consulted is kept after,
// but one whose path names no file: that one is tested as empty, not kept.
template <class Test>
int ExpectedLanguage(const std::u16string& key, uint16_t before, int32_t type, Test test) {
    // Runs after the call, so the values come from the cache as the call left it, while `before`
    // rebuilds the order in which the call met them.
    const auto* v = qx::Controller()->cache().Find(key);
    for (int pass = 0; pass < 2; ++pass) {
        for (int lang = 1; lang <= 9; ++lang) {
            const bool kept = before & (1u << (lang - 1));
            // With `before` at 0x4 only language 3 was kept, so the first pass tests 3 and the
            // second 1, 2, 4 and so on up to 9.
            if (kept != (pass == 0)) continue;
            if (v && v->Has(lang)) {
                if (test(std::u16string(v->Get(lang)))) return lang;
                continue;
            }
            // The call stops at its first hit, and this walk returns at the same one. A language
            // reached here without a cached value was therefore consulted and must be one that
            // could not be kept.
            FUZZ_CHECK(!kept && PathUnusable(type, lang));
            if (test(std::u16string())) return lang;
        }
    }
    return 0;
}

constexpr size_t kMaxMatchKey = 256;

void CallOnce(Input& in) {
    const Fixture& f = Fix();
    qx::ResourceController& c = *qx::Controller();
    std::u16string key, text;
    // The first byte picks the function, and the bytes its case reads follow in a fixed order, so
    // changing the order or number of reads gives saved inputs another meaning.
    const uint8_t op = in.Byte() % 10;
    switch (op) {
        case 0: {  // SetResourceFolderPath
            std::u16string path;
            const uint8_t sel = in.Byte() % 8;
            const bool null = sel == 0;
            if (sel == 1) path = f.wres;
            if (sel == 2) {
                // The default folder: also pick which machine-wide setting
                // stands in for the registry.
                const std::string& etc = f.etc_roots[in.Byte() % f.etc_roots.size()];
                qx::platform::SetPosixRootsForTesting(etc.c_str(), f.def_root.c_str());
            }
            if (sel == 3) path = f.wres + u"/none";
            if (sel == 4) path = f.wfile;
            if (sel == 5) {  // around the 259 units a folder may have
                path = f.wres;
                // The wanted length is 255 to 262 units. "/." keeps naming the same folder, and a
                // last "/" mends an odd difference: from 30 units, 112 pairs reach 254 and the
                // slash makes 255.
                const size_t want = 255 + in.Byte() % 8;
                while (path.size() + 2 <= want) path += u"/.";
                if (path.size() < want) path += u"/";
            }
            if (sel == 6) path = f.wdef;
            if (sel == 7) path = RandomUnits(in, 12);
            uint32_t count;
            switch (in.Byte() % 5) {
                // The exact size with the terminator; the next case is one unit short and must be
                // refused.
                case 0:
                    count = static_cast<uint32_t>(path.size() + 1);
                    break;
                case 1:
                    count = static_cast<uint32_t>(path.size());
                    break;
                case 2:
                    count = 0;
                    break;
                case 3:
                    count = 0xFFFFFFFFu;
                    break;
                default:
                    count = 260;
                    break;
            }
            const std::u16string copy = path;
            const int32_t r = SetResourceFolderPath(null ? nullptr : W(path), count);
            // The terminator counts against both limits: 259 units with a count of 260 are
            // accepted, 260 units are refused whatever the count.
            const bool fits = path.size() + 1 <= count && path.size() + 1 <= 260;
            FUZZ_CHECK(r == (!null && count && fits ? QXRES_OK : QXRES_NULL_ARGUMENT));
            FUZZ_CHECK(path == copy);
            if (r == QXRES_OK) FUZZ_CHECK(WView(c.resource_folder()) == path);
            break;
        }
        case 1: {  // SetResourceInfo
            // The two reads are separate declarators, so the type is taken from the input before
            // the language; as arguments of one call their order would be open.
            const int32_t type = TakeType(in), lang = TakeLanguage(in);
            const size_t before = c.table().size();
            const int32_t r = SetResourceInfo(type, lang);
            const bool valid = qx::ResourceTypeValidator(type) && lang >= 0 && lang <= 9;
            if (!valid)
                FUZZ_CHECK(r == QXRES_INVALID_CODE);
            else
                FUZZ_CHECK((r == QXRES_OK || r == QXRES_NOT_LOADED) &&
                           c.current_resource_type() == type);
            // A refused or failed load must not add entries. The type, however, is already
            // switched when the answer is QXRES_NOT_LOADED.
            if (r != QXRES_OK) FUZZ_CHECK(c.table().size() == before);
            break;
        }
        case 2: {  // GetResource
            const bool has_key = TakeKey(in, key);
            const std::optional<WView> stored = has_key ? c.table().Find(key) : std::nullopt;
            const uint8_t sel = in.Byte() % 12;
            bool null_buffer = false;
            uint32_t count = 0;
            switch (sel) {
                case 0:
                    null_buffer = true, count = in.U32();
                    break;
                case 1:
                    count = 0;
                    break;
                case 2:
                    count = 1;
                    break;
                case 3:
                    count = 2;
                    break;
                case 4:
                    count = in.Byte();
                    break;
                case 5:
                    count = 1024;
                    break;
                case 6:
                    count = 1025;
                    break;
                case 7:
                    count = in.U16() % 4096;
                    break;
                default:  // around the value's own length
                    // Together with the next line this gives counts from two below the value's
                    // length to two above, so 4 to 8 for six units. The clamp keeps a short value
                    // from wrapping round to a huge unsigned count.
                    count = static_cast<uint32_t>((stored ? stored->size() : 4) + in.Byte() % 5);
                    count = count >= 2 ? count - 2 : 0;
            }
            // A null buffer comes with an arbitrary 32-bit count, which must not be allocated.
            Guarded buffer(null_buffer ? 0 : count);
            const int32_t r = GetResource(has_key ? W(key) : nullptr,
                                          null_buffer ? nullptr : buffer.data(), count);
            buffer.CheckCanaries();
            const bool title = has_key && qx::IsTitleKey(key.c_str());
            size_t len = 0;
            switch (r) {
                case QXRES_OK:
                    FUZZ_CHECK(has_key && stored && !null_buffer && buffer.HoldsText(len));
                    // Success needs one unit beyond the text and its NUL: a value of six units
                    // fits a count of 8 but not 7. A title differs from its stored value, so only
                    // the comparison below covers it.
                    if (!title)
                        FUZZ_CHECK(len + 2 <= count && WView(buffer.units(), len) == *stored);
                    FUZZ_CHECK(WView(buffer.units(), len) == WView(U(GetResourceByKeyEX(W(key)))));
                    break;
                case QXRES_NULL_ARGUMENT:
                    // The key and the size are judged before the buffer pointer, so a null buffer
                    // with an unknown key gives QXRES_KEY_NOT_FOUND, and with a count below the
                    // value's length QXRES_BUFFER_TOO_SMALL.
                    FUZZ_CHECK(!has_key || (null_buffer && stored && count >= stored->size()));
                    break;
                case QXRES_KEY_NOT_FOUND:
                    FUZZ_CHECK(has_key);
                    if (!stored)
                        FUZZ_CHECK(buffer.Untouched());
                    else
                        FUZZ_CHECK(title && !c.table().Contains(u"PRODUCT_NAME") &&
                                   buffer.Cleared());
                    break;
                case QXRES_BUFFER_TOO_SMALL:
                    FUZZ_CHECK(has_key && stored);
                    // A count below the value's length is refused before anything is written; a
                    // count that passes that test but is still too small leaves the buffer zeroed.
                    FUZZ_CHECK(count < stored->size() ? buffer.Untouched() : buffer.Cleared());
                    break;
                default:
                    qxfuzz::Fail("GetResource gave an undocumented result", __FILE__, __LINE__);
            }
            break;
        }
        case 3:
        case 4: {  // GetResourceByKey, GetResourceByKeyEX
            const bool has_key = TakeKey(in, key);
            const std::u16string copy = key;
            const qxres_wchar* got = op == 3 ? GetResourceByKey(has_key ? W(key) : nullptr)
                                             : GetResourceByKeyEX(has_key ? W(key) : nullptr);
            FUZZ_CHECK(key == copy);
            CheckLookupPointer(got, has_key ? &key : nullptr, op == 4);
            break;
        }
        case 5: {  // GetResourceEX
            const int32_t type = TakeType(in), lang = TakeLanguage(in);
            const bool has_key = TakeKey(in, key);
            const uint8_t sel = in.Byte() % 10;
            bool null_buffer = false;
            int32_t count = 0;
            switch (sel) {
                case 0:
                    null_buffer = true, count = static_cast<int32_t>(in.U32());
                    break;
                case 1:
                    count = 0;
                    break;
                case 2:
                    count = -1;
                    break;
                case 3:
                    count = INT32_MIN;
                    break;
                case 4:
                    count = 1;
                    break;
                case 5:
                    count = 14 + in.Byte() % 3;
                    break;  // around "Resource Error"
                case 6:
                    count = 1024;
                    break;
                case 7:
                    count = 1025;
                    break;
                default:
                    count = in.U16() % 2048;
            }
            // A negative count would become an enormous size_t, so such calls get only the
            // canaries.
            Guarded buffer(null_buffer || count <= 0 ? 0 : static_cast<size_t>(count));
            const int32_t r = GetResourceEX(type, lang, has_key ? W(key) : nullptr,
                                            null_buffer ? nullptr : buffer.data(), count);
            buffer.CheckCanaries();
            const bool title = has_key && qx::IsTitleKey(key.c_str());
            size_t len = 0;
            if (!qx::ResourceTypeValidator(type)) {
                // The checks here follow the order of the library's own: type, then language, then
                // null arguments. A bad type together with a bad language must therefore give
                // QXRES_BUFFER_TOO_SMALL.
                FUZZ_CHECK(r == QXRES_BUFFER_TOO_SMALL && buffer.Untouched());
            } else if (lang < 0 || lang > 9) {
                FUZZ_CHECK(r == QXRES_INVALID_CODE && buffer.Untouched());
            } else if (!has_key || null_buffer) {
                FUZZ_CHECK(r == QXRES_NULL_ARGUMENT);
            } else if (r == QXRES_NOT_LOADED) {
                // Cleared for a title the table lacks and for a path that
                // names no file; untouched for a failed conversion.
                FUZZ_CHECK(buffer.Untouched() ||
                           ((title || PathUnusable(type, lang)) && buffer.Cleared()));
            } else if (r == QXRES_BUFFER_TOO_SMALL) {
                FUZZ_CHECK(count <= 0 ? buffer.Untouched() : buffer.Cleared());
            } else {
                FUZZ_CHECK(r == QXRES_OK && count > 0 && buffer.HoldsText(len));
                // The direct read is cut at 1023 bytes; a title at 1023 units.
                FUZZ_CHECK(len <= 1023);
            }
            break;
        }
        case 6:
        case 7: {  // StrStrAllLang(EX)
            const bool has_text = TakeText(in, text), has_key = TakeKey(in, key);
            const int32_t type = op == 6 ? 1 : TakeType(in);
            const uint16_t before = has_key ? CachedBefore(key) : 0;
            const std::u16string text_copy = text, key_copy = key;
            const qxres_wchar* t = has_text ? W(text) : nullptr;
            const qxres_wchar* k = has_key ? W(key) : nullptr;
            const qxres_wchar* got = op == 6 ? StrStrAllLang(t, k) : StrStrAllLangEX(t, k, type);
            FUZZ_CHECK(text == text_copy && key == key_copy);
            if (!has_text || !has_key || key.size() > kMaxMatchKey) {
                FUZZ_CHECK(got == nullptr);
                break;
            }
            const char16_t* hit = nullptr;
            // Only the side effect is used: the lambda records where the winning language's value
            // first occurs, and `hit` stays null when none does. An empty value would be found at
            // offset 0 of any text, so it is passed over.
            ExpectedLanguage(key, before, type, [&](const std::u16string& v) {
                if (v.empty()) return false;
                const size_t at = text.find(v);
                if (at == std::u16string::npos) return false;
                hit = text.c_str() + at;
                return true;
            });
            FUZZ_CHECK(U(got) == hit);
            break;
        }
        default: {  // WcscmpAllLang(EX)
            const bool has_text = TakeText(in, text), has_key = TakeKey(in, key);
            const int32_t type = op == 8 ? 1 : TakeType(in);
            const uint16_t before = has_key ? CachedBefore(key) : 0;
            const qxres_wchar* t = has_text ? W(text) : nullptr;
            const qxres_wchar* k = has_key ? W(key) : nullptr;
            const int32_t r = op == 8 ? WcscmpAllLang(t, k) : WcscmpAllLangEX(t, k, type);
            if (!has_text || !has_key || key.size() > kMaxMatchKey) {
                FUZZ_CHECK(r == QXRES_NULL_ARGUMENT);
                break;
            }
            // Unlike the search, an empty value counts here, so an empty text can match a language
            // whose value is empty or whose path names no file.
            const int lang = ExpectedLanguage(key, before, type,
                                              [&](const std::u16string& v) { return v == text; });
            // QXRES_OK means that no language matched, not that the texts are equal.
            FUZZ_CHECK(r == (lang ? QXRES_MATCHED : QXRES_OK));
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fix();
    Input in(data, size);
    // The cap bounds the time of one input. The controller is not reset between inputs, so folder,
    // table and cache carry over and a result may depend on earlier inputs.
    for (int calls = 0; calls < 64 && !in.empty(); ++calls) CallOnce(in);
    CheckStableValues();
    return 0;
}
