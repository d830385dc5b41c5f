// Our profile service against the system's GetPrivateProfileStringA. On plain
// ASCII files both must give the same bytes; where they differ by design, the
// difference is its own table, with each side's answer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/profile_service.h"
#include "unit/support.h"

namespace {

using namespace std::string_literals;

// With this capacity a value of 1023 bytes and its terminator just fit, and one of 1024 is cut.
// The lengths in LongValues lie on both sides of that edge, so the two have to change together.
constexpr size_t kCap = 1024;
const char kSection[] = "STRINGTABLE";
// No file in AsciiCases holds this as a value, so an answer of DEF there means that the key was
// not found, while an empty text means a key with an empty value.
const char kDefault[] = "DEF";

// Text and result are compared separately: a call that fills the buffer correctly but returns
// another count is still a mismatch.
struct Answer {
    std::string text;  // the buffer up to its terminator
    size_t result;     // what the call gave
    bool operator==(const Answer& o) const { return text == o.text && result == o.result; }
};

// Lets gtest print an Answer when a comparison fails. Quotes, backslashes and bytes outside
// printable ASCII come out as two hex digits, so a tab reads \x09 and stray blanks or control
// bytes can be seen.
std::ostream& operator<<(std::ostream& os, const Answer& a) {
    os << '"';
    static const char kHex[] = "0123456789abcdef";
    for (const char byte : a.text) {
        // Where char is signed, a byte such as 0xEF would be negative, and its shifted value would
        // index before the start of kHex.
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            os << c;
        else
            os << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
    return os << "\" (" << a.text.size() << " bytes, gave " << a.result << ")";
}

// The buffer starts filled, so that a missing terminator shows.
Answer Platform(const std::string& path, const std::string& key, size_t cap) {
    std::string buf(cap, '\x7f');
    const DWORD n = GetPrivateProfileStringA(kSection, key.c_str(), kDefault, buf.data(),
                                             static_cast<DWORD>(cap), path.c_str());
    // Without a terminator find gives npos and substr takes the whole buffer, so the text is cap
    // bytes long and shows the 0x7f filler. With one, whatever lies behind the first NUL is
    // ignored.
    return {buf.substr(0, buf.find('\0')), n};
}

// The caller passes the service in, so the same question can go to a new one or to one that has
// already read files. The buffer is prepared and cut exactly as in Platform, which keeps the two
// answers comparable.
Answer Ours(qx::ProfileService& service, const std::u16string& path, const std::string& key,
            size_t cap) {
    std::string buf(cap, '\x7f');
    const size_t n =
        service.GetString(path.c_str(), kSection, key.c_str(), kDefault, buf.data(), cap);
    return {buf.substr(0, buf.find('\0')), n};
}

// Written ten seconds in the past, so that our service may keep the file.
void Age(const std::u16string& path) {
    // SetFileTime needs no more than the right to write attributes, so the contents are not opened
    // for writing.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A fatal assertion needs a function that returns void, and it leaves just this function: the
    // calling test goes on with the file's age unchanged.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME comes in two 32-bit halves. Joined into one 64-bit number, the subtraction can
    // borrow from the high half.
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // Ticks are 100 ns long, 10,000,000 to the second, so this takes off 100,000,000 of them.
    t.QuadPart -= 10ull * 10'000'000;
    const FILETIME past = {t.LowPart, t.HighPart};
    // The null arguments leave the creation and access times as they are; the last write time
    // alone moves.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &past));
    CloseHandle(h);
}

// One file and the keys asked of it; every (file, key) pair is a case, and
// every file is also asked for a key it lacks.
struct FileCase {
    std::string what;
    // When false, WriteAll makes a path but writes no file, and bytes is not used.
    bool exists;
    std::string bytes;
    std::vector<std::string> keys;
};

// Builds five lines for each length around kCap. Q1025 has 1025 bytes with its quotes but 1023
// between them, so it fits kCap only if the quotes go before the value is cut; I1022 has 1024 with
// them and 1022 between.
std::string LongValues() {
    std::string s = "[STRINGTABLE]\n";
    for (size_t n : {size_t{1022}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{1500}}) {
        const std::string len = std::to_string(n);
        s += "P" + len + "=" + std::string(n, 'p') + "\n";          // plain, n bytes
        // Two bytes are given up to the quotes, so the written value has n bytes in total; the
        // smallest n is 1022, so the subtraction cannot wrap.
        s += "Q" + len + "=\"" + std::string(n - 2, 'q') + "\"\n";  // quoted, n bytes in all
        s += "I" + len + "=\"" + std::string(n, 'i') + "\"\n";      // n bytes inside quotes
        s += "S" + len + "='" + std::string(n, 's') + "'\n";        // single quotes
        s += "U" + len + "=\"" + std::string(n, 'u') + "\n";        // unmatched quote
    }
    return s;
}

// Repeats the prefixes and lengths of LongValues. A name that is not written there would get the
// default from both sides and pass without testing a long value.
std::vector<std::string> LongKeys() {
    std::vector<std::string> keys;
    for (const char* kind : {"P", "Q", "I", "S", "U"})
        for (size_t n : {size_t{1022}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{1500}})
            keys.push_back(kind + std::to_string(n));
    return keys;
}

std::string ManyKeys() {
    std::string s = "[STRINGTABLE]\n";
    for (int i = 0; i < 100; ++i)
        s += "KEY" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
    return s;
}

// Pairs, lone quotes, mixed quotes and quotes within quotes, used with a large buffer and again
// with small ones. Each name here needs its entry in kQuoteKeys, or its line is never asked for.
const char kQuotes[] =
    "[STRINGTABLE]\n"
    "Q1=\"x\"\nQ2='x'\nQ3=\"x\nQ4=x\"\nQ5=\"\nQ6='\nQ7=\"\"\nQ8=''\n"
    "Q9=\" in side \"\nQ10=  \"  padded  \"  \nQ11=\"x'\nQ12='x\"\nQ13=\"\"x\"\"\n"
    "Q14=\"a\"b\"\nQ15=\"a\" b\nQ16= \"  \nQ17=''''\nQ18=\"'\"\nQ19=\"\t\"\n";
const std::vector<std::string> kQuoteKeys = {"Q1",  "Q2",  "Q3",  "Q4",  "Q5",  "Q6",  "Q7",
                                             "Q8",  "Q9",  "Q10", "Q11", "Q12", "Q13", "Q14",
                                             "Q15", "Q16", "Q17", "Q18", "Q19"};

// No expected answers are given here, since the platform's own answer is the expectation. Files on
// which the two sides are meant to differ belong in the table of KnownDivergencesByDesign; here
// they would fail.
std::vector<FileCase> AsciiCases() {
    std::vector<FileCase> v;
    auto add = [&](std::string what, std::string bytes, std::vector<std::string> keys) {
        v.push_back({std::move(what), true, std::move(bytes), std::move(keys)});
    };
    // Blanks and letter case.
    add("blanks around key and value",
        "[STRINGTABLE]\n  K1  =  v1  \n\tK2\t=\tv2\t\nK3 = a  b \t c \n K4=\v\fv4\f\v\n",
        {"K1", "K2", "K3", "K4", " K1 ", "\tK2\t", "K 1", "k1"});
    add("blanks only lines", "[STRINGTABLE]\n   \n\t\n\v\nK=1\n  \n", {"K"});
    add("key with inner blanks and tabs", "[STRINGTABLE]\nMy Key = v\nT\tK=tab\n",
        {"My Key", "My  Key", "MyKey", "T\tK", "T K"});
    add("letter case of section and key", "[StringTable]\nMixedKey=m\nUPPER=u\nlower=l\n",
        {"mixedkey", "MIXEDKEY", "MixedKey", "upper", "LOWER"});
    add("lower-case section", "[stringtable]\nk=v\n", {"K", "k"});
    // Quotes.
    add("quotes", kQuotes, kQuoteKeys);
    // Where a key is and which one counts.
    add("duplicate keys and sections: the first wins",
        "[STRINGTABLE]\nA=1\nA=2\na=3\n  A  =4\n[Other]\nA=o\n[STRINGTABLE]\nA=5\nB=6\n",
        {"A", "a", "B"});
    add("duplicate section in other case", "[stringtable]\nA=1\n[STRINGTABLE]\nB=2\n", {"A", "B"});
    add("a line without = shadows a later value", "[STRINGTABLE]\nD\nD=late\n", {"D"});
    // K2 stands in three places, and just the one under [STRINGTABLE] counts, giving "mine". K0,
    // K1 and K3 lie outside that section and fall back to the default.
    add("keys before any section and in others",
        "K0=top\nK2=top2\n[Other]\nK1=other\nK2=other2\n[STRINGTABLE]\nK2=mine\n[Third]\nK3=x\n",
        {"K0", "K1", "K2", "K3"});
    add("a section with no keys", "[STRINGTABLE]\n[Other]\nK=1", {"K"});
    // ManyKeys stops at KEY99, so KEY100 is the first name past the end; key77 differs from its
    // line in letter case.
    add("many keys", ManyKeys(), {"KEY0", "KEY50", "KEY99", "key77", "KEY100"});
    // The second key is one byte shorter than the one in the file, so a lookup that compared just
    // a prefix would wrongly find it.
    add("a key of 300 bytes", "[STRINGTABLE]\n" + std::string(300, 'k') + "=long key\n",
        {std::string(300, 'k'), std::string(299, 'k')});
    // Section headers.
    add("blanks inside the brackets", "[ STRINGTABLE ]\nK=1\n", {"K"});
    add("a blank after [", "[ STRINGTABLE]\nK=1\n", {"K"});
    add("a blank before ]", "[STRINGTABLE ]\nK=1\n", {"K"});
    add("tabs, VT, FF and U+001A inside the brackets",
        "[\tSTRINGTABLE\v]\nA=1\n[\fSTRINGTABLE\x1A]\nB=2\n", {"A", "B"});
    add("a name of blanks only", "[  ]\nK=1\n[STRINGTABLE]\nL=2\n", {"K", "L"});
    add("blanks inside the brackets and junk after", "  [  STRINGTABLE\t]  junk\nK=1\n", {"K"});
    add("a header without ]", "[STRINGTABLE\nK=1\n", {"K", "[STRINGTABLE"});
    // The unclosed headers are also asked for as keys, to see whether such a line is taken as an
    // ordinary one: "[Other=4" would then be the key "[Other" with the value 4.
    add("a header without ] inside the section",
        "[STRINGTABLE]\nA=1\n[STRINGTABLE\nB=2\n[Other\nC=3\n[Other=4\n",
        {"A", "B", "C", "[STRINGTABLE", "[Other"});
    add("header with leading blanks and trailing junk", "   \t[STRINGTABLE]  junk here\r\nK=1\r\n",
        {"K"});
    // Read up to the last ], the first two names are "STRINGTABLE] x " and "STRINGTABLE]", so
    // neither matches and K comes from the third section as 3. Closing at the first ] would give
    // 1.
    add("the last ] closes the name",
        "[STRINGTABLE] x ]\nK=1\n[STRINGTABLE]]\nK=2\n[STRINGTABLE]\nK=3\n", {"K"});
    add("an empty section name", "[]\nK=e\n[STRINGTABLE]\nK=s\n", {"K"});
    // Values.
    add("long values, plain and quoted", LongValues(), LongKeys());
    add("empty values", "[STRINGTABLE]\nE1=\nE2=   \nE3=\t\n", {"E1", "E2", "E3"});
    add("lines without =", "[STRINGTABLE]\nN1\n  N2  \nN3 value\nN4=after\n",
        {"N1", "N2", "N3 value", "N3", "N4"});
    // The empty key is an empty string and not a null pointer, which would make the system call
    // list the section's key names instead.
    add("=value lines", "[STRINGTABLE]\n=v1\nK=1\n  = v2\n=\n", {"K", "", " "});
    add("a line of [name]=value opens a section", "[STRINGTABLE]\nA=1\n[x]=1\nB=2\n",
        {"A", "B", "[x]"});
    // The s suffix keeps the length of the literal. Without it the string would end at the NUL,
    // and the rest of the value and the line for L would never reach the file.
    add("a NUL byte ends a value", "[STRINGTABLE]\nK=ab\0cd\nL=1\n"s, {"K", "L"});
    add("= and ; inside values", "[STRINGTABLE]\nK=a=b\nL=x ; not a comment\nM==\n",
        {"K", "L", "M"});
    // The key ";K" is left out on purpose: the two sides answer such a key differently, which the
    // divergence table covers.
    add("comment lines asked by the plain key", "[STRINGTABLE]\n; K=1\n;K=2\n#K=4\nK=3\n",
        {"K", "#K"});
    // Line ends and the end of the file.
    add("CR LF", "[STRINGTABLE]\r\nA=1\r\nB=2\r\n", {"A", "B"});
    add("LF", "[STRINGTABLE]\nA=1\nB=2\n", {"A", "B"});
    add("lone CR", "[STRINGTABLE]\rA=1\rB=2\r", {"A", "B"});
    add("mixed and doubled line ends", "[STRINGTABLE]\r\n\r\nA=1\r\r\nB=2\n\n\rC=3\n\r",
        {"A", "B", "C"});
    add("final line without a line break", "[STRINGTABLE]\nA=1\nLAST=end", {"LAST", "A"});
    add("final line with blanks, no line break", "[STRINGTABLE]\nLAST = end  \t", {"LAST"});
    add("only a header", "[STRINGTABLE]", {"K"});
    add("empty file", "", {"K"});
    add("missing section", "[Other]\nK=1\n", {"K"});
    add("U+001A counts as a blank", "\x1A[STRINGTABLE]\x1A\n\x1AK\x1A=\x1Av\x1A\n\x1A",
        {"K", "\x1AK\x1A"});
    // The '-' also ends the hex escape: written as \x1Ab, the b would be read as a third hex
    // digit.
    add("U+001A inside a value", "[STRINGTABLE]\nK=a\x1A-b\n", {"K"});
    add("byte order mark before ASCII", "\xEF\xBB\xBF[STRINGTABLE]\nK=v\n", {"K"});
    // Added directly because the add helper marks its files as existing.
    v.push_back({"missing file", false, "", {"K"}});
    return v;
}

class FilesProfileAgainstPlatform : public ::testing::Test {
protected:
    // Holds a pointer into the vector given to WriteAll, so that vector must outlive the result
    // and must not grow meanwhile. The path is kept twice: narrow for the system's A function,
    // wide for our service.
    struct Written {
        const FileCase* c;
        std::string path;
        std::u16string wpath;
    };

    // Each case under its own name: the system service keeps files it read.
    std::vector<Written> WriteAll(const std::vector<FileCase>& cases, const std::string& prefix) {
        std::vector<Written> out;
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string name = prefix + std::to_string(i) + ".ini";
            Written w{&cases[i], dir_.path() + "\\" + name, dir_.WPath(name)};
            if (cases[i].exists) {
                dir_.Write(name, cases[i].bytes);
                Age(w.wpath);
            }
            // Results keep the order of the cases, missing files included, so files[i] belongs to
            // cases[i]; KnownDivergencesByDesign relies on this.
            out.push_back(std::move(w));
        }
        // The write time was set back, but the change time is now: a short
        // tick has to pass before the services below may keep a file.
        Sleep(40);
        return out;
    }

    qxtest::TempDir dir_;
};

TEST_F(FilesProfileAgainstPlatform, AsciiFilesGiveTheSameBytes) {
    // Kept in a named variable because the entries of files point into it; a temporary would be
    // gone before the loop.
    const std::vector<FileCase> cases = AsciiCases();
    const std::vector<Written> files = WriteAll(cases, "ascii_");
    qx::ProfileService shared;
    // 20 ms, half of the 40 ms that WriteAll sleeps, so the files are old enough to be kept when
    // the first question comes.
    shared.set_granularity_ns(20'000'000);
    int compared = 0;
    for (const Written& f : files) {
        std::vector<std::string> keys = f.c->keys;
        keys.push_back("NOPE");
        for (const std::string& key : keys) {
            const std::string name = f.c->what + ", key \"" + key + "\"";
            const Answer platform = Platform(f.path, key, kCap);
            // A new service for each key has nothing cached, so this answer comes from reading the
            // file, while shared may still hold it from an earlier key.
            qx::ProfileService fresh;
            EXPECT_EQ(Ours(fresh, f.wpath, key, kCap), platform) << name;
            EXPECT_EQ(Ours(shared, f.wpath, key, kCap), platform) << name << " (shared)";
            // Asked again, a kept file answers from the cache.
            const uint64_t hits = shared.stats().cache_hits;
            EXPECT_EQ(Ours(shared, f.wpath, key, kCap), platform) << name << " (shared, again)";
            // The repeated question must add exactly one hit. For the missing file the count is
            // not checked, just the answer.
            if (f.c->exists) {
                EXPECT_EQ(shared.stats().cache_hits, hits + 1) << name;
            }
            ++compared;
        }
    }
    RecordProperty("cases", compared);
}

// A buffer that cuts a quoted value: the platform drops the last kept byte.
TEST_F(FilesProfileAgainstPlatform, SmallBuffersCutValuesAlike) {
    // Of the capacities below, 8 holds "abcdef" with its terminator, 7 bytes in total; 2 to 5 cut
    // it. The returned count is compared too, so both sides must also report the cut alike.
    const std::vector<FileCase> cases = {
        {"quotes", true, kQuotes, kQuoteKeys},
        {"plain", true, "[STRINGTABLE]\nK=abcdef\nE=\n", {"K", "E"}}};
    const std::vector<Written> files = WriteAll(cases, "small_");
    qx::ProfileService shared;
    // No capacity of 1: the platform then writes before its buffer for "".
    for (size_t cap : {size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{8}})
        for (const Written& f : files)
            for (const std::string& key : f.c->keys) {
                const std::string name =
                    f.c->what + ", key " + key + ", " + std::to_string(cap) + " bytes";
                const Answer platform = Platform(f.path, key, cap);
                qx::ProfileService fresh;
                EXPECT_EQ(Ours(fresh, f.wpath, key, cap), platform) << name;
                EXPECT_EQ(Ours(shared, f.wpath, key, cap), platform) << name << " (shared)";
            }
}

// How the platform's answer follows from the file when it differs from ours.
enum class PlatformRule {
    // Fits answers in plain ASCII, which are the same in whatever ANSI code page the machine uses.
    // The other two rules are worked out at run time because their bytes depend on it.
    kLiteral,          // the bytes given
    kUtf8ThroughAnsi,  // the value decoded as UTF-8, then converted to the ANSI code page
    kAnsiRoundTrip,    // the bytes read through the ANSI code page and back
};

struct Divergence {
    const char* what;
    const char* reason;
    std::string bytes;
    std::string key;
    // Compared as it stands, with no rule applied; DEF here means that our service does not find
    // the key.
    std::string ours;
    PlatformRule rule;
    std::string platform;  // the literal answer, or the value the rule starts from
};

// Characters that the code page lacks become its default character, so the result can lose text,
// just as the platform's answer does.
std::string ToAnsi(const std::wstring& w) {
    // A length of -1 takes in the terminator, so n counts it: 2 for "v". Returning through c_str()
    // drops it again; otherwise the string would be one byte too long to equal an Answer's text.
    const int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s.c_str();
}

std::wstring FromCodePage(UINT cp, const std::string& s) {
    const int n = MultiByteToWideChar(cp, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, 0, s.c_str(), -1, w.data(), n);
    return w.c_str();
}

// On a machine whose ANSI code page is UTF-8, both conversions give valid UTF-8 back unchanged. On
// a Western one, Hangul has no counterpart and the first rule yields replacement characters.
std::string PlatformExpects(const Divergence& d) {
    switch (d.rule) {
        case PlatformRule::kUtf8ThroughAnsi:
            return ToAnsi(FromCodePage(CP_UTF8, d.platform));
        case PlatformRule::kAnsiRoundTrip:
            return ToAnsi(FromCodePage(CP_ACP, d.platform));
        case PlatformRule::kLiteral:
            break;
    }
    return d.platform;
}

TEST_F(FilesProfileAgainstPlatform, KnownDivergencesByDesign) {
    // These literals go into the files as bytes, so the source has to be compiled with UTF-8 as
    // its execution character set for the table's descriptions to hold.
    const std::string korean = "설정 저장 완료";
    const std::string japanese = "設定を保存しました";
    const Divergence table[] = {
        {"a comment line asked by its own text",
         "ours passes over lines beginning with ';'; the platform keeps ';E' as a key, which "
         "matters only to a host asking for a key that begins with ';'",
         "[STRINGTABLE]\n;E=3\n", ";E", "DEF", PlatformRule::kLiteral, "3"},
        {"Korean UTF-8 after a byte order mark",
         "the platform decodes the marked file as UTF-8 and hands the value over in the ANSI "
         "code page; ours hands over the file's bytes",
         "\xEF\xBB\xBF[STRINGTABLE]\nK=" + korean + "\n", "K", korean,
         PlatformRule::kUtf8ThroughAnsi, korean},
        {"Japanese UTF-8 after a byte order mark", "as above",
         "\xEF\xBB\xBF[STRINGTABLE]\r\nK = " + japanese + " \r\n", "K", japanese,
         PlatformRule::kUtf8ThroughAnsi, japanese},
        {"Korean UTF-8 without a byte order mark",
         "the platform reads the bytes in the ANSI code page and back; they survive only "
         "where that code page maps every byte both ways",
         "[STRINGTABLE]\nK=" + korean + "\n", "K", korean, PlatformRule::kAnsiRoundTrip, korean},
        {"a UTF-16 file",
         "ours reads 8-bit files only (values are UTF-8); the platform decodes a file that "
         "begins with FF FE as UTF-16",
         "\xFF\xFE" + qxtest::Utf16Le(u"[STRINGTABLE]\r\nK=v\r\n"), "K", "DEF",
         PlatformRule::kLiteral, "v"},
        {"a NUL byte inside a key",
         "ours compares the key's bytes up to '='; the platform's key, a wide string, ends at "
         "the NUL, so 'K' finds it",
         "[STRINGTABLE]\nK\0X=v\n"s, "K", "DEF", PlatformRule::kLiteral, "v"},
    };
    // Used just in the failure message, since the expected bytes depend on the machine's code
    // page.
    const UINT acp = GetACP();
    std::vector<FileCase> cases;
    for (const Divergence& d : table) cases.push_back({d.what, true, d.bytes, {d.key}});
    const std::vector<Written> files = WriteAll(cases, "diverge_");
    qx::ProfileService shared;
    for (size_t i = 0; i < files.size(); ++i) {
        const Divergence& d = table[i];
        const std::string name =
            std::string(d.what) + " (ANSI code page " + std::to_string(acp) + "): " + d.reason;
        const Answer platform = Platform(files[i].path, d.key, kCap);
        // The platform's side is checked as well, so a system that answers otherwise than the
        // table says fails here. Just the text is compared in this test, not the returned count.
        EXPECT_EQ(platform.text, PlatformExpects(d)) << name;
        qx::ProfileService fresh;
        EXPECT_EQ(Ours(fresh, files[i].wpath, d.key, kCap).text, d.ours) << name;
        EXPECT_EQ(Ours(shared, files[i].wpath, d.key, kCap).text, d.ours) << name << " (shared)";
        // Repeats the previous question to the same service, so a file it kept must give the same
        // answer as one it read. Cache hits are not counted here.
        EXPECT_EQ(Ours(shared, files[i].wpath, d.key, kCap).text, d.ours) << name << " (kept)";
    }
}

}  // namespace
