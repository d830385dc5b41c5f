// One decoding of a value's UTF-8, whichever path reads it: the loader
// (GetResource), the direct read (GetResourceEX) and the cross-language pass
// (WcscmpAllLang) give the same units on both builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/controller.h"
#include "platform/fault.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"
#include "util/utf.h"

using qxtest::U16;

namespace {

constexpr char16_t kCanary = 0xBEEF;
constexpr char16_t R = 0xFFFD;

// GetResourceEX into a buffer of `count` canary units followed by a guard of
// canaries: the result, and the text up to the first NUL within count.
struct ExCall {
    int32_t result;
    bool terminated;      // a NUL stands within count
    bool cleared;         // every unit within count is NUL
    std::u16string text;  // the units before that NUL
};

ExCall Ex(qx::ResourceController& c, int32_t lang, const char16_t* key, int32_t count) {
    qxtest::GuardedBuffer buf(static_cast<size_t>(count), kCanary);
    ExCall got{c.GetResourceEX(1, lang, key, buf.data(), count), false, true, {}};
    EXPECT_TRUE(buf.NothingPastCount());
    const std::u16string units = buf.Contents();
    got.cleared = units == std::u16string(units.size(), u'\0');
    got.terminated = units.find(u'\0') != std::u16string::npos;
    if (got.terminated) got.text = buf.Text();
    return got;
}

// Every count from 1 to two past the fit: 16003 with the buffer cleared while
// the whole value and its terminator do not fit, then 0 with exactly the whole
// value, terminated.
void ExpectWholeValueOrTooSmall(qx::ResourceController& c, int32_t lang, const char16_t* key,
                                const std::u16string& want) {
    SCOPED_TRACE(qxtest::U8(key));
    const int32_t fit = static_cast<int32_t>(want.size()) + 1;
    for (int32_t count = 1; count <= fit + 2; ++count) {
        const ExCall got = Ex(c, lang, key, count);
        if (count < fit) {
            EXPECT_EQ(got.result, QXRES_BUFFER_TOO_SMALL) << "count " << count;
            EXPECT_TRUE(got.cleared) << "count " << count;
        } else {
            EXPECT_EQ(got.result, QXRES_OK) << "count " << count;
            ASSERT_TRUE(got.terminated) << "no terminator within count " << count;
            EXPECT_EQ(got.text, want) << "count " << count;
        }
    }
}

struct IllFormed {
    const char* name;
    const char* bytes;
    std::u16string units;  // what the library's decoder makes of them
};

// Each ill-formed sequence (the lead byte and the continuation bytes it
// claims) becomes one U+FFFD; a byte that cannot start a sequence is one on
// its own.
const IllFormed kIllFormed[] = {
    // sequences cut short
    {"cut_two", "\xC3", {R}},
    {"cut_three", "\xE2\x82", {R}},
    {"cut_four", "\xF0\x9F\x98", {R}},
    {"cut_three_lead_only", "\xE2", {R}},
    // overlong forms
    {"overlong_three", "\xE0\x80\xAF", {R}},
    {"overlong_four", "\xF0\x80\x80\xAF", {R}},
    {"overlong_c0", "\xC0\xAF", {R, R}},
    {"overlong_c1", "\xC1\xBF", {R, R}},
    // code points no UTF-8 may hold
    {"surrogate_high", "\xED\xA0\x80", {R}},
    {"surrogate_low", "\xED\xBF\xBF", {R}},
    {"above_10ffff", "\xF4\x90\x80\x80", {R}},
    // lone continuation bytes
    {"lone_continuation", "\x80", {R}},
    {"two_continuations", "\xBF\x80", {R, R}},
    // bytes that never start a sequence
    {"f5_lead", "\xF5\x80\x80\x80", {R, R, R, R}},
    {"five_byte_form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
    {"ff", "\xFF", {R}},
    // well-formed neighbours, decoded as they are
    {"four_byte", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
    {"max_code_point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    {"cut_then_hangul", "\xE2\x82\xEA\xB0\x80", {R, 0xAC00}},
};

std::u16string Key(const char* prefix, const char* name) {
    return U16(std::string(prefix) + name);
}

TEST(ValueDecoding, IllFormedSequencesDecodeAlikeOnEveryPath) {
    qxtest::TempDir dir;
    // Each sequence inside a value (M_) and at its end (E_).
    std::string lines;
    for (const IllFormed& c : kIllFormed) {
        lines += std::string("M_") + c.name + "=<" + c.bytes + ">\r\n";
        lines += std::string("E_") + c.name + "=<" + c.bytes + "\r\n";
    }
    dir.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\n" + lines);
    qx::ResourceController c;
    const std::u16string folder = dir.wpath();
    ASSERT_EQ(c.SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);
    ASSERT_EQ(c.SetResourceInfo(1, 3), QXRES_OK);

    for (const IllFormed& ill : kIllFormed) {
        for (const char* prefix : {"M_", "E_"}) {
            SCOPED_TRACE(std::string(prefix) + ill.name);
            const std::u16string key = Key(prefix, ill.name);
            const std::u16string want =
                u"<" + ill.units + (prefix[0] == 'M' ? std::u16string(u">") : std::u16string());

            // The loader keeps the line break.
            char16_t loaded[64];
            ASSERT_EQ(c.GetResource(key.c_str(), loaded, 64), QXRES_OK);
            const std::u16string table(loaded);
            EXPECT_EQ(table, want + u"\n");

            ExpectWholeValueOrTooSmall(c, 3, key.c_str(), want);

            // The text GetResource gave, without its line break, is English's
            // value for the cross-language comparison too.
            ASSERT_FALSE(table.empty());
            const std::u16string text = table.substr(0, table.size() - 1);
            EXPECT_EQ(c.AllLanguageComparison(text.c_str(), key.c_str(), 1), QXRES_MATCHED);
        }
    }
}

TEST(ValueDecoding, AValueEndingInACutSequenceComesBackWholeAndTerminated) {
    qxtest::TempDir dir;
    // Hangul syllables of three bytes after one or two ASCII bytes: the
    // 1023-byte cut of a direct read falls two bytes (LONG1) or one byte
    // (LONG2) into the last syllable kept.
    std::string hangul;
    for (int i = 0; i < 400; ++i) hangul += "\xEA\xB0\x80";  // U+AC00
    dir.Write("QXResKor.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nCUT=a\xE2\r\nLONG1=x" + hangul +
                                  "\r\nLONG2=xy" + hangul +
                                  "\r\nLAST=a\xE2");  // no line break after the last line
    qx::ResourceController c;
    const std::u16string folder = dir.wpath();
    ASSERT_EQ(c.SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);

    const std::u16string cut = {u'a', R};
    const std::u16string long1 = u"x" + std::u16string(340, 0xAC00) + R;
    const std::u16string long2 = u"xy" + std::u16string(340, 0xAC00) + R;
    ExpectWholeValueOrTooSmall(c, 1, u"CUT", cut);
    ExpectWholeValueOrTooSmall(c, 1, u"LAST", cut);
    ExpectWholeValueOrTooSmall(c, 1, u"LONG1", long1);
    ExpectWholeValueOrTooSmall(c, 1, u"LONG2", long2);

    // The cross-language pass keeps the same whole value.
    EXPECT_EQ(c.AllLanguageComparison(cut.c_str(), u"CUT", 1), QXRES_MATCHED);
    EXPECT_EQ(c.AllLanguageComparison(u"a", u"CUT", 1), QXRES_OK);
    for (const auto& [key, value] : {std::pair{u"LONG1", long1}, std::pair{u"LONG2", long2}}) {
        SCOPED_TRACE(qxtest::U8(key));
        EXPECT_EQ(c.AllLanguageComparison(value.c_str(), key, 1), QXRES_MATCHED);
        const std::u16string one_short = value.substr(0, value.size() - 1);
        EXPECT_EQ(c.AllLanguageComparison(one_short.c_str(), key, 1), QXRES_OK);
    }
}

// The decoder keeps the conversion seam: a failed decoding gives no text,
// and is not remembered by the next call.
TEST(ValueDecoding, AFailedDecodingGivesNoText) {
    qxtest::TempDir dir;
    dir.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nK=\xEA\xB0\x80\r\n");
    qx::ResourceController c;
    const std::u16string folder = dir.wpath();
    ASSERT_EQ(c.SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);
    // The key's conversion is the first use of the seam, the value's the second.
    qx::platform::ArmFault(qx::platform::Fault::kConversion, 2);
    EXPECT_EQ(Ex(c, 3, u"K", 8).result, QXRES_NOT_LOADED);
    qx::platform::DisarmAllFaults();
    const ExCall got = Ex(c, 3, u"K", 8);
    EXPECT_EQ(got.result, QXRES_OK);
    EXPECT_EQ(got.text, u"\xAC00");
}

// UTF-16 to UTF-8 (paths, keys, reports): ASCII runs of every length around
// the four-unit steps, with multi-byte characters and lone surrogates between
// them, into room that fits, falls short by one, or is none at all; the count
// of bytes the whole text needs is always the same.
TEST(Utf16ToUtf8, RunsOfEveryLengthAndShortRoom) {
    const std::u16string pieces[] = {u"", u"a", u"ab", u"abc", u"abcd", u"abcde", u"abcdefghi"};
    const std::u16string between[] = {u"\u00E9", u"\uD55C", u"\U0001F600", u"\xD800"};
    for (const auto& head : pieces)
        for (const auto& mid : between)
            for (const auto& tail : pieces) {
                const std::u16string text = head + mid + tail;
                // The tests' own converter, with U+FFFD for the lone surrogate.
                std::u16string clean = text;
                for (char16_t& c : clean)
                    if (c == 0xD800 && mid == u"\xD800") c = 0xFFFD;
                const std::string want = qxtest::U8(clean);
                for (const size_t room :
                     {want.size() + 2, want.size(), want.size() - 1, size_t{0}}) {
                    std::string out(want.size() + 2, '#');
                    const size_t need = qx::Utf16ToUtf8(text.data(), text.size(), out.data(), room);
                    EXPECT_EQ(need, want.size()) << qxtest::U8(clean) << " into " << room;
                    const size_t kept = room < want.size() ? room : want.size();
                    EXPECT_EQ(out.substr(0, kept), want.substr(0, kept)) << qxtest::U8(clean);
                    EXPECT_EQ(
                        out.substr(room < out.size() ? room : out.size()),
                        std::string(out.size() - (room < out.size() ? room : out.size()), '#'))
                        << "wrote past the room";
                }
            }
}

}  // namespace

// The unchecked decoding takes ASCII sixteen bytes at a time and words of
// three-byte forms one ASCII byte apart in one loop; the checked one (room for fewer
// units than bytes) goes character by character. Long random texts of every
// kind of form, ill-formed ones included, must come out of both alike, in
// plain and in text mode.
TEST(ValueDecoding, BulkDecodingAgreesWithTheCharacterByCharacterPath) {
    std::vector<std::string> pieces = {
        "a", " ", "ABCDEFGHIJKLMNOPQRS", "\xEA\xB0\x80", "\xED\x95\x9C", "\xE3\x81\x82",
        // words of three-byte forms, one ASCII byte apart
        "\xEA\xB0\x80\xED\x95\x9C \xE3\x81\x82", "\xE3\x81\x82.\xE4\xB8\x80\r\xE4\xB8\x80",
        "\xEA\xB0\x80 \xE2\x82", "\xED\x95\x9C \xED\xA0\x80", "\xD0\x96", "\xC3\xA9",
        "\xF0\x9F\x98\x80", "\r", "\r\n", "\n", "\x1A", "\t"};
    for (const IllFormed& c : kIllFormed) pieces.push_back(c.bytes);
    uint64_t seed = 0x2545F4914F6CDD1DULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int round = 0; round < 200; ++round) {
        std::string in;
        while (in.size() < 600) in += pieces[next() % pieces.size()];
        SCOPED_TRACE("round " + std::to_string(round));
        auto decode = [](const std::string& bytes, size_t room) {
            std::vector<char16_t> out(bytes.size() + 16);
            const size_t n = qx::Utf8ToUtf16(bytes.data(), bytes.size(), out.data(), room);
            out.resize(std::min(n, room));
            return std::make_pair(n, out);
        };
        const auto bulk = decode(in, in.size());
        const auto one_by_one = decode(in, in.size() - 1);
        ASSERT_EQ(bulk.first, one_by_one.first);
        EXPECT_TRUE(
            std::equal(one_by_one.second.begin(), one_by_one.second.end(), bulk.second.begin()));

        // Text mode: CR LF as LF, the text ending at its first U+001A.
        const std::string upto = in.substr(0, in.find('\x1A'));
        std::string text;
        for (size_t i = 0; i < upto.size(); ++i)
            if (!(upto[i] == '\r' && i + 1 < upto.size() && upto[i + 1] == '\n')) text += upto[i];
        std::vector<char16_t> units(in.size() + 16);
        const size_t n = qx::Utf8TextToUtf16(in.data(), in.size(), units.data());
        const auto want = decode(text, text.size());
        ASSERT_EQ(n, want.first);
        EXPECT_TRUE(std::equal(want.second.begin(), want.second.end(), units.begin()));
    }
}
