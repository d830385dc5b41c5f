// The writing subcommands under failure: a write or a rename that fails at
// each place in turn, over two and three files, changes no file (or, for a
// rename, says exactly which were replaced), and leaves nothing staged
// behind; on Windows a file's attributes are kept and a read-only file is
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/fault.h"
#include "platform/os.h"
#include "tools/subcommands.h"
#include "tools/write_set.h"
#include "unit/support.h"

namespace {

namespace fs = std::filesystem;
using qxtest::U16;

const char kHeader[] =
    "msgid \"\"\nmsgstr \"\"\n\"Language: %s\\n\"\n\"Content-Type: text/plain; "
    "charset=UTF-8\\n\"\n\n";

std::string Po(const std::string& lang, const std::string& key, const std::string& source,
               const std::string& text) {
    char head[256];
    std::snprintf(head, sizeof head, kHeader, lang.c_str());
    return std::string(head) + "msgctxt \"" + key + "\"\nmsgid \"" + source + "\"\nmsgstr \"" +
           text + "\"\n";
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files[e.path().filename().string()] = s.str();
    }
    return files;
}

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Import(const qxtest::TempDir& res, const qxtest::TempDir& po) {
    std::ostringstream out, err;
    const int status = qxtools::Main({u"import", res.wpath(), po.wpath()}, out, err);
    return {status, out.str(), err.str()};
}

// A folder with English, German, French and Japanese, and one translation
// for each of the `files` other languages.
void Prepare(const qxtest::TempDir& res, const qxtest::TempDir& po, int files) {
    res.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nBTN_OK=OK\r\n");
    res.Write("QXResDeu.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nBTN_OK=OK\r\n");
    res.Write("QXResFra.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nBTN_OK=Valider\r\n");
    res.Write("QXResJpn.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nBTN_OK=OK\r\n");
    const char* langs[] = {"de", "fr", "ja"};
    const char* texts[] = {"Jawohl", "D'accord", "\xE4\xBA\x86\xE8\xA7\xA3"};
    for (int i = 0; i < files; ++i)
        po.Write(std::string(langs[i]) + ".po", Po(langs[i], "BTN_OK", "OK", texts[i]));
}

class FailingWrite : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { qx::platform::DisarmAllFaults(); }
};

TEST_P(FailingWrite, AtEveryWriteNoFileChangesAndNothingStagedRemains) {
    const int files = GetParam();
    // Each file is written in one write: the Nth fails for N = 1 .. files.
    for (int nth = 1; nth <= files; ++nth) {
        SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(files));
        qxtest::TempDir res, po;
        Prepare(res, po, files);
        const auto before = Snapshot(res.path());
        qx::platform::ArmFault(qx::platform::Fault::kFileWrite, nth);
        const Outcome r = Import(res, po);
        qx::platform::DisarmAllFaults();
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("no file changed"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
        EXPECT_EQ(Snapshot(res.path()), before);
    }
    // Unarmed, the same import writes every file.
    qxtest::TempDir res, po;
    Prepare(res, po, files);
    const Outcome r = Import(res, po);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Snapshot(res.path())["QXResFra.ini"].find("D'accord"), std::string::npos);
}

TEST_P(FailingWrite, ARenameThatFailsSaysWhichFilesWereReplaced) {
    const int files = GetParam();
    qxtest::TempDir res, po;
    Prepare(res, po, files);
    auto before = Snapshot(res.path());
    qx::platform::ArmFault(qx::platform::Fault::kFileReplace, 2);
    const Outcome r = Import(res, po);
    qx::platform::DisarmAllFaults();
    EXPECT_EQ(r.status, 2);
    // The inputs go in name order: German was replaced, French was not.
    EXPECT_NE(r.err.find("QXResFra.ini: cannot be replaced"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("replaced before the failure:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("QXResDeu.ini; the others are unchanged"), std::string::npos) << r.err;
    const auto after = Snapshot(res.path());
    EXPECT_NE(after.at("QXResDeu.ini"), before.at("QXResDeu.ini"));
    before.erase("QXResDeu.ini");
    auto rest = after;
    rest.erase("QXResDeu.ini");
    EXPECT_EQ(rest, before);  // French and Japanese untouched, nothing staged left
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeFiles, FailingWrite, ::testing::Values(2, 3));

// The staged names are drawn at random, so the commands' tests cannot plant
// anything under the one a run takes: the creation itself is tried here. A
// name that a file or a link holds is never opened, nor a link followed.
TEST(StagedName, ANameAFileOrALinkHoldsIsNeverOpened) {
    qxtest::TempDir dir;
    const std::string victim = dir.Write("victim.txt", "not yours\n");
    dir.Write("plain", "a file of its own\n");
    std::vector<std::string> names = {"plain"};
#ifndef _WIN32
    fs::create_symlink(victim, fs::path(dir.path()) / "to_file");
    fs::create_symlink(fs::path(dir.path()) / "gone.txt", fs::path(dir.path()) / "to_nothing");
    names.insert(names.end(), {"to_file", "to_nothing"});
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const bool like_private : {false, true}) {
            intptr_t handle = 0;
            uint32_t error = 0;
            EXPECT_EQ(
                qx::platform::os::CreateNew(dir.WPath(name).c_str(), like_private, handle, error),
                qx::platform::os::MakeResult::kExists);
        }
    }
    auto files = Snapshot(dir.path());
    EXPECT_EQ(files["victim.txt"], "not yours\n");
    EXPECT_EQ(files["plain"], "a file of its own\n");
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "gone.txt"));
}

// A file another program changes, or creates, after the check and before
// the renames keeps what that program wrote, and no file of the set changes.
TEST(WriteSet, AFileChangedByAnotherWriterIsNotReplaced) {
    for (const bool created : {false, true}) {
        SCOPED_TRACE(created ? "created meanwhile" : "changed meanwhile");
        qxtest::TempDir dir;
        dir.Write("QXResDeu.ini", "old German\n");
        if (!created) dir.Write("QXResFra.ini", "old French\n");
        qxtools::WriteSet set;
        std::string error;
        ASSERT_TRUE(set.Add(dir.WPath("QXResDeu.ini"), "new German\n", error)) << error;
        ASSERT_TRUE(set.Add(dir.WPath("QXResFra.ini"), "new French\n", error)) << error;
        dir.Write("QXResFra.ini", "the other program's French, longer\n");
        const qxtools::WriteSet::Outcome done = set.Commit();
        EXPECT_FALSE(done.ok);
        EXPECT_TRUE(done.none_changed);
        EXPECT_NE(done.error.find("QXResFra.ini: changed by another program"), std::string::npos)
            << done.error;
        const auto files = Snapshot(dir.path());
        EXPECT_EQ(files.size(), 2u);  // nothing staged left beside them
        EXPECT_EQ(files.at("QXResDeu.ini"), "old German\n");
        EXPECT_EQ(files.at("QXResFra.ini"), "the other program's French, longer\n");
    }
}

#ifdef _WIN32
TEST(WindowsAttributes, HiddenIsKeptAndReadOnlyIsRefused) {
    qxtest::TempDir res, po;
    Prepare(res, po, 2);
    const std::wstring fra = fs::path(res.path()) / "QXResFra.ini";
    const std::wstring deu = fs::path(res.path()) / "QXResDeu.ini";
    ASSERT_TRUE(SetFileAttributesW(fra.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    Outcome r = Import(res, po);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(GetFileAttributesW(fra.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(GetFileAttributesW(deu.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    qxtest::TempDir res2, po2;
    Prepare(res2, po2, 2);
    const std::wstring fra2 = fs::path(res2.path()) / "QXResFra.ini";
    ASSERT_TRUE(SetFileAttributesW(fra2.c_str(), FILE_ATTRIBUTE_READONLY));
    const auto before = Snapshot(res2.path());
    r = Import(res2, po2);
    SetFileAttributesW(fra2.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("QXResFra.ini: read-only"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no file changed"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(res2.path()), before);
}
#endif

}  // namespace
