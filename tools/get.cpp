// qxres get: what a host is given for one key, asked of the library's own
// exported functions, so that the answer is the library's and no retelling.
#include <algorithm>
#include <string>

#include "api/codes.h"
#include "api/qxres.h"
#include "platform/file_write.h"
#include "tools/catalogue.h"
#include "tools/command_line.h"
#include "tools/subcommands.h"
#include "util/utf.h"

namespace qxtools {

const char kGetUsage[] =
    "usage: qxres get FOLDER LANGUAGE KEY [--text TEXT]\n"
    "\n"
    "Shows what the qxres library gives a host for KEY with FOLDER as its resource\n"
    "folder and LANGUAGE loaded (resource type 1): GetResource's result and text,\n"
    "GetResourceByKey, GetResourceByKeyEX, and GetResourceEX for that language.\n"
    "Line breaks and control characters are shown as \\n, \\r, \\t and \\xHH.\n"
    "\n"
    "  LANGUAGE     0 to 9, kor jpn eng chn deu rus fra cze cht, or a gettext or\n"
    "               BCP 47 code (fr, fr_FR, zh-Hant)\n"
    "  --text TEXT  also what WcscmpAllLang and StrStrAllLang answer for TEXT, and\n"
    "               which languages' values equal TEXT or stand inside it, and where\n"
    "\n"
    "Exit status: 0 shown, 2 the language's file cannot be loaded (the reason is\n"
    "given), 3 a command line that cannot be used.\n";

namespace {

// The result points into `s`, so it holds only while that string lives unchanged. The temporaries
// made by a call are not a problem as long as the pointer is not kept.
const qxres_wchar* W(const std::u16string& s) {
    return reinterpret_cast<const qxres_wchar*>(s.c_str());
}

// Copies up to the first zero unit. The pointer must not be null, so results that can be null are
// tested before they come here.
std::u16string U(const qxres_wchar* s) {
    return reinterpret_cast<const char16_t*>(s);
}

// Big enough for any value the loader keeps (a line is at most 2047 units,
// and a title two of them).
constexpr uint32_t kBufferUnits = 1u << 13;

// What the direct read answers for a key the file lacks.
const std::u16string kAbsent = u"Resource Error";

// A number without a name in this list is shown alone.
std::string Code(int32_t code) {
    const char* name = code == QXRES_OK                 ? "QXRES_OK"
                       : code == QXRES_NOT_LOADED       ? "QXRES_NOT_LOADED"
                       : code == QXRES_NULL_ARGUMENT    ? "QXRES_NULL_ARGUMENT"
                       : code == QXRES_INVALID_CODE     ? "QXRES_INVALID_CODE"
                       : code == QXRES_KEY_NOT_FOUND    ? "QXRES_KEY_NOT_FOUND"
                       : code == QXRES_BUFFER_TOO_SMALL ? "QXRES_BUFFER_TOO_SMALL"
                                                        : nullptr;
    return std::to_string(code) + (name ? std::string(" (") + name + ")" : "");
}

// "label   value": the labels in one column.
std::string Row(const std::string& label, const std::string& value) {
    std::string l = label;
    // Pads to 24 characters, or to two more than the label if that is longer, so a value never
    // touches its label. "key" gets 21 spaces; a label of 30 characters gets 2.
    l.resize(std::max<size_t>(l.size() + 2, 24), ' ');
    return l + value + "\n";
}

}  // namespace

// Drives the library as a host would: set the folder, load the language, then ask for the key in
// each way. The order matters, because GetResource and the two by-key functions take no language
// and answer from what was loaded before.
int GetMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::u16string> plain;
    std::u16string text;
    bool has_text = false;
    auto usage = [&](const std::string& why) {
        err << "qxres get: " << why << "\n\n" << kGetUsage;
        return kStatusUsage;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == u"--text") {
            if (i + 1 == args.size()) return usage("--text needs a value");
            text = args[++i];
            // Kept apart from the text itself, since an empty TEXT is a valid one to compare.
            has_text = true;
        } else if (args[i] == u"--help" || args[i] == u"-h") {
            out << kGetUsage;
            return 0;
        } else if (args[i].size() > 1 && args[i][0] == u'-' && plain.size() != 2) {
            // A dash is accepted at the start of the third plain argument, so a KEY may be "-x".
            // FOLDER and LANGUAGE may not begin with one unless it is the whole argument. --text,
            // --help and -h are tested earlier and are never taken as the key.
            return usage("unknown option " + qx::ToUtf8(args[i]));
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() < 3) return usage("FOLDER, LANGUAGE and KEY are needed");
    if (plain.size() > 3) return usage("too many arguments: FOLDER, LANGUAGE and KEY only");
    const std::u16string& folder = plain[0];
    const std::u16string& key = plain[2];
    const LanguageMatch match = MatchLanguage(plain[1]);
    if (!match.language) return usage(LanguageRefusal(Shown(plain[1]), match));
    const qx::Language* lang = match.language;
    if (match.regional) err << "qxres get: " << LanguageChoice(Shown(plain[1]), *lang) << "\n";
    if (const std::string problem = FolderProblem(folder); !problem.empty()) {
        err << "qxres get: " << problem << "\n";
        return kStatusFileErrors;
    }
    // The number as given: 0 is a language code of its own (Korean's file).
    const int32_t number = plain[1] == u"0" ? 0 : lang->code;

    // The length passed includes the terminating zero.
    const int32_t folder_result =
        SetResourceFolderPath(W(folder), static_cast<uint32_t>(folder.size() + 1));
    if (folder_result != QXRES_OK) {
        err << "qxres get: " << qx::ToUtf8(folder) << ": SetResourceFolderPath gives "
            << Code(folder_result) << "\n";
        return kStatusFileErrors;
    }
    const std::u16string file =
        qx::platform::JoinPath(folder, qx::LanguageCatalogue(number).file_name);
    const int32_t loaded = SetResourceInfo(QXRES_TYPE_LANGUAGE, number);
    // Printed before the result of loading is tested, so a failed run still shows which folder,
    // language and file were tried.
    out << Row("folder", qx::ToUtf8(folder));
    out << Row("language",
               std::to_string(number) + " (" + lang->abbreviation + ", " + qx::ToUtf8(file) + ")");
    out << Row("key", Visible(key)) << "\n";
    const std::string n = std::to_string(number);
    out << Row("SetResourceInfo(1, " + n + ")", Code(loaded));
    if (loaded != QXRES_OK) {
        // Why, as the loader's own pieces tell it.
        const Catalogue c = ReadCatalogue(folder, number);
        // If the file reads well here and the library still refused it, the reason given is that
        // it holds no entry.
        err << "qxres get: " << Shown(file) << ": the library cannot load the file: "
            << (c.state == CatalogueState::kRead ? "it holds no entry" : StateText(c)) << "\n";
        return kStatusFileErrors;
    }

    {
        // Loaded, but maybe with nothing a host can use: say why.
        const Catalogue c = ReadCatalogue(folder, number);
        // Only a remark: the language is loaded, so the lookups below still run and show what a
        // host would get.
        if (c.state != CatalogueState::kRead)
            err << "qxres get: " << Shown(file) << ": " << StateText(c) << "\n";
    }
    std::u16string buffer(kBufferUnits, u'\0');
    // Points into `buffer`, which must not be resized or reassigned from here on. Clearing it in
    // place is fine.
    qxres_wchar* b = reinterpret_cast<qxres_wchar*>(buffer.data());
    // The buffer is shown only when the call succeeds; otherwise the row has the code alone.
    const int32_t got = GetResource(W(key), b, kBufferUnits);
    out << Row("GetResource", Code(got) + (got == QXRES_OK ? "  " + Visible(U(b)) : ""));
    const qxres_wchar* by_key = GetResourceByKey(W(key));
    // Compares addresses, not texts: the library hands back the caller's own pointer when it has
    // no value. A value that merely reads the same as the key has another address and is shown as
    // a value.
    out << Row("GetResourceByKey",
               by_key == W(key) ? "the key itself (no value)" : Visible(U(by_key)));
    const qxres_wchar* by_key_ex = GetResourceByKeyEX(W(key));
    out << Row("GetResourceByKeyEX", by_key_ex ? Visible(U(by_key_ex)) : "null");
    // Cleared so that nothing of the GetResource answer can show up as the answer of the next
    // call.
    std::fill(buffer.begin(), buffer.end(), u'\0');
    const int32_t ex =
        GetResourceEX(QXRES_TYPE_LANGUAGE, number, W(key), b, static_cast<int32_t>(kBufferUnits));
    out << Row("GetResourceEX(1, " + n + ")",
               Code(ex) + (ex == QXRES_OK ? "  " + Visible(U(b)) : ""));
    if (!has_text) return 0;

    out << "\n" << Row("text", Visible(text));
    const int32_t equal = WcscmpAllLang(W(text), W(key));
    out << Row(
        "WcscmpAllLang",
        std::to_string(equal) + (equal == QXRES_MATCHED ? " (a language's value equals the text)"
                                 : equal == QXRES_OK    ? " (no language's value equals the text)"
                                                        : ""));
    const qxres_wchar* inside = StrStrAllLang(W(text), W(key));
    // The result points into TEXT, so the difference of the pointers is the offset in UTF-16
    // units. If "file" is found in "Open file", this shows unit 5.
    out << Row("StrStrAllLang", inside ? "unit " + std::to_string(inside - W(text)) +
                                             " of the text, " + Visible(U(inside))
                                       : "null (no language's value stands in the text)");

    // Each language's value as the direct read gives it, which is what the
    // cross-language functions compare (for a file that lacks the key the
    // direct read says "Resource Error" and they compare an empty value).
    // The languages are tried in ascending order, so the first one listed as
    // inside is the one StrStrAllLang reports.
    out << "\nlanguage  equals  inside at  value (GetResourceEX)\n";
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code) {
        std::fill(buffer.begin(), buffer.end(), u'\0');
        const int32_t r =
            GetResourceEX(QXRES_TYPE_LANGUAGE, code, W(key), b, static_cast<int32_t>(kBufferUnits));
        // A failed call and the direct read's "Resource Error" both become an empty value here, so
        // that text is not searched for or compared as if it were a translation.
        const std::u16string value = r == QXRES_OK && U(b) != kAbsent ? U(b) : std::u16string();
        // An empty value is excluded first, because find would report an empty string at position
        // 0 of any TEXT.
        const size_t at = value.empty() ? std::u16string::npos : text.find(value);
        std::string where = at == std::u16string::npos ? "-" : std::to_string(at);
        where.resize(std::max<size_t>(where.size(), 9), ' ');
        // The row compares the reduced value but goes back to the result code and the buffer for
        // its last column, since an empty value no longer tells a failed call, a lacking key and a
        // value that is really empty apart.
        out << qx::LanguageCatalogue(code).abbreviation << "       "
            << (value == text ? "yes   " : "no    ") << "  " << where << "  "
            << (r != QXRES_OK     ? Code(r)
                : U(b) == kAbsent ? "(no such key)"
                                  : Visible(value))
            << "\n";
    }
    return 0;
}

}  // namespace qxtools
