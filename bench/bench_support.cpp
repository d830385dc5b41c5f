#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "util/utf.h"

#if defined(QXRES_BENCH_HAVE_INIH)
#include <ini.h>
#endif
#if defined(QXRES_BENCH_HAVE_SIMPLEINI)
#define SI_NO_CONVERSION   // UTF-8 kept as bytes, as Linux's default converter does for char
#define SI_IMPLEMENTATION  // Debian's header hides the templates' bodies behind this
#include <SimpleIni.h>
#endif

namespace qxbench {

std::u16string U16(const char* utf8, size_t bytes) {
    return qx::ToUtf16(std::string_view(utf8, bytes));
}

std::string ReadBytes(const std::string& path) {
    // Binary mode keeps CR LF and every other byte, so the result can be written back unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Order matters: the key at index i has ID i + 1 in the satellite DLL, so a blank line skipped in
// the middle would shift the later IDs.
std::vector<std::string> ReadKeys(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) keys.push_back(line);
    if (keys.empty()) Fail("no keys in " + path + ": build the target qxres_bench_data");
    return keys;
}

std::vector<size_t> Shuffled(size_t n, uint64_t seed) {
    std::vector<size_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = i;
    // xorshift never leaves zero, so the lowest bit is forced on. Seeds 6 and 7 therefore give the
    // same order.
    uint64_t x = seed | 1;
    // Fisher-Yates from the end: each step swaps the last open slot with one in 0 .. i-1. For n of
    // 0 or 1 nothing moves.
    for (size_t i = n; i > 1; --i) {
        x ^= x << 13;  // xorshift64: the same order from every standard library
        x ^= x >> 7;
        x ^= x << 17;
        std::swap(v[i - 1], v[x % i]);
    }
    return v;
}

U16Pairs PairsInFileOrder(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    // The byte order mark is required, and parsing starts after its 3 bytes.
    if (bytes.size() < 3 || bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) Fail("not UTF-8: " + path);
    U16Pairs pairs;
    size_t p = 3;
    while (p < bytes.size()) {
        size_t e = bytes.find('\n', p);
        if (e == std::string::npos) e = bytes.size();
        size_t end = e;
        if (end > p && bytes[end - 1] == '\r') --end;
        // The search may run past this line, or find nothing; the eq < end test below rejects
        // both. For "A=b" and CR LF at offset 3, eq is 4 and end is 6, giving "A" and "b". In
        // "A=b=c" the value is "b=c".
        const size_t eq = bytes.find('=', p);
        if (end > p && bytes[p] != ';' && bytes[p] != '[' && eq < end)
            pairs.emplace_back(U16(bytes.data() + p, eq - p),
                               U16(bytes.data() + eq + 1, end - eq - 1));
        // A last line without LF has e at the size, so this step ends the loop.
        p = e + 1;
    }
    return pairs;
}

std::u16string CatalogueString(std::u16string_view ours) {
    std::u16string s(ours);
    // The final LF must go before the edges are escaped. LF A LF LF loses one LF, then both outer
    // ones are escaped; LF LF becomes a single escaped one, because the string then ends in the
    // letter n.
    if (!s.empty() && s.back() == u'\n') s.pop_back();
    if (!s.empty() && s.front() == u'\n') s.replace(0, 1, u"\\n");
    if (!s.empty() && s.back() == u'\n') s.replace(s.size() - 1, 1, u"\\n");
    return s;
}

CatalogueCheck CheckCatalogues(const std::function<std::u16string(const std::string& key)>& ours) {
    const std::vector<std::string> keys = ReadKeys(DataPath(kKeys20k));
    CatalogueCheck done;
    const bool gettext = GettextBind();
    const SatelliteStrings satellite;
    // Room for 4096 units and the terminator.
    std::u16string buf(4097, u'\0');
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::u16string want = CatalogueString(ours(keys[i]));
        if (gettext) {
            const char* got = GettextLookup(keys[i].c_str());
            // The pointer test comes first: a missing entry hands back the key itself, which could
            // otherwise pass where the value equals its key.
            if (got == keys[i].c_str() || U16(got, std::strlen(got)) != want)
                Fail("dgettext differs from GetResource for " + keys[i]);
            ++done.gettext;
        }
        if (satellite.ok()) {
            const int n =
                satellite.Load(static_cast<unsigned>(i + 1), &buf[0], static_cast<int>(buf.size()));
            // An answer of another length compares unequal too.
            if (n <= 0 || buf.compare(0, static_cast<size_t>(n), want) != 0)
                Fail("LoadStringW differs from GetResource for " + keys[i]);
            ++done.satellite;
        }
    }
    return done;
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "qxres bench: %s\n", message.c_str());
    std::exit(2);
}

#if defined(QXRES_BENCH_HAVE_INIH)
namespace {
// Ignores the section, so keys from all sections share one map, and emplace keeps the first value.
// Returning 1 tells inih to go on.
int InihEntry(void* user, const char*, const char* name, const char* value) {
    auto& map = *static_cast<U16Map*>(user);
    map.emplace(U16(name, std::strlen(name)), U16(value, std::strlen(value)));
    return 1;
}
}  // namespace

bool HaveInih() {
    return true;
}

bool InihLoad(const std::string& path, U16Map& out) {
    // Debian's build cuts lines at 200 bytes; a Korean value of 120
    // characters alone takes 360. Its limits are variables in this build.
    ini_max_line = 4096;
    ini_allow_inline_comments = false;  // values are UI text: ";" is no comment
    ini_allow_multiline = false;
    // inih returns 0 only when no line failed. Entries passed on before or after a bad line stay
    // in the map even when this gives false.
    return ini_parse(path.c_str(), InihEntry, &out) == 0;
}
#else
bool HaveInih() {
    return false;
}
bool InihLoad(const std::string&, U16Map&) {
    return false;
}
#endif

#if defined(QXRES_BENCH_HAVE_SIMPLEINI)
bool HaveSimpleIni() {
    return true;
}

bool SimpleIniLoad(const std::string& path, U16Map& out) {
    CSimpleIniA ini(/*utf8*/ true, /*multi_key*/ false, /*multi_line*/ false);
    if (ini.LoadFile(path.c_str()) < 0) return false;
    // Only this section is taken, and its strings belong to ini, so they are converted before it
    // goes out of scope.
    const CSimpleIniA::TKeyVal* section = ini.GetSection("STRINGTABLE");
    if (!section) return false;
    for (const auto& kv : *section)
        out.emplace(U16(kv.first.pItem, std::strlen(kv.first.pItem)),
                    U16(kv.second, std::strlen(kv.second)));
    return true;
}

bool SimpleIniLookup(const std::string& path, const char* key, std::string& value) {
    CSimpleIniA ini(true, false, false);
    if (ini.LoadFile(path.c_str()) < 0) return false;
    // The null default tells a missing key from an empty value. On failure the caller's value is
    // left untouched.
    const char* v = ini.GetValue("STRINGTABLE", key, nullptr);
    if (!v) return false;
    value = v;
    return true;
}
#else
bool HaveSimpleIni() {
    return false;
}
bool SimpleIniLoad(const std::string&, U16Map&) {
    return false;
}
bool SimpleIniLookup(const std::string&, const char*, std::string&) {
    return false;
}
#endif

}  // namespace qxbench
