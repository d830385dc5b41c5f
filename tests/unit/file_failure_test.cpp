// Files that exist but cannot be read, and files that are no regular file:
// never a value, never kept, never a stall.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "api/controller.h"
#include "platform/fault.h"
#include "profile/profile_service.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int32_t kEnglish = 3;

class FileFailure : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.wpath();
        ASSERT_EQ(c_.SetResourceFolderPath(folder_.c_str(), 260), QXRES_OK);
    }
    void TearDown() override { qx::platform::DisarmAllFaults(); }
    // GetResourceEX of K from the English file into a buffer of 16 units
    // that starts full of '#'; `cleared` tells whether all 16 became 0.
    int32_t Ex(bool& cleared, std::u16string& text) {
        qxtest::GuardedBuffer buf(16);
        const int32_t r = c_.GetResourceEX(1, kEnglish, u"K", buf.data(), 16);
        EXPECT_TRUE(buf.NothingPastCount());
        cleared = buf.Contents() == std::u16string(16, u'\0');
        text = buf.Text();
        return r;
    }
    qxtest::TempDir dir_;
    std::u16string folder_;
    qx::ResourceController c_;
};

// The seam stands for a file without read permission (the tests may run as
// root, whom permissions do not stop).
TEST_F(FileFailure, UnopenableFileIsNoValueAndIsReadAgain) {
    dir_.Write("QXResEng.ini", "[STRINGTABLE]\nK=v\n");
    bool cleared = false;
    std::u16string text;
    qx::platform::ArmFault(qx::platform::Fault::kFileOpen, 1);
    EXPECT_EQ(Ex(cleared, text), QXRES_NOT_LOADED);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(Ex(cleared, text), QXRES_OK);
    EXPECT_EQ(text, u"v");

    // The cross-language pass tests the language as empty, keeps nothing of
    // it, and reads it again next time.
    qx::platform::ArmFault(qx::platform::Fault::kFileOpen, 1);
    EXPECT_EQ(c_.AllLanguageComparison(u"v", u"K", 1), QXRES_OK);
    const auto* kept = c_.cache().Find(u"K");
    EXPECT_TRUE(!kept || !kept->Has(kEnglish));
    EXPECT_EQ(c_.AllLanguageComparison(u"v", u"K", 1), QXRES_MATCHED);
}

// A read that fails part-way is no value either, and is not kept.
TEST_F(FileFailure, ReadErrorIsNoValue) {
    dir_.Write("QXResEng.ini", "[STRINGTABLE]\nK=v\n");
    qx::ProfileService s;
    char out[16];
    qx::platform::FileResult file;
    qx::platform::ArmFault(qx::platform::Fault::kFileRead, 1);
    const std::u16string path = dir_.WPath("QXResEng.ini");
    EXPECT_EQ(s.GetString(path.c_str(), "STRINGTABLE", "K", "D", out, sizeof out, file), 1u);
    EXPECT_EQ(file, qx::platform::FileResult::kFailed);
    EXPECT_STREQ(out, "D");
    EXPECT_EQ(s.GetString(path.c_str(), "STRINGTABLE", "K", "D", out, sizeof out, file), 1u);
    EXPECT_EQ(file, qx::platform::FileResult::kOk);
    EXPECT_STREQ(out, "v");
    // Absence is an answer, told apart.
    const std::u16string missing = dir_.WPath("QXResFra.ini");
    EXPECT_EQ(s.GetString(missing.c_str(), "STRINGTABLE", "K", "D", out, sizeof out, file), 1u);
    EXPECT_EQ(file, qx::platform::FileResult::kAbsent);
}

// The loader too refuses a file it could not read whole: no part of it is
// loaded, and the next load reads it all.
TEST_F(FileFailure, ReadErrorLoadsNothing) {
    dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nK=v\n");
    qx::platform::ArmFault(qx::platform::Fault::kFileRead, 1);
    EXPECT_EQ(c_.SetResourceInfo(1, kEnglish), QXRES_NOT_LOADED);
    EXPECT_FALSE(c_.table().Contains(u"K"));
    EXPECT_EQ(c_.SetResourceInfo(1, kEnglish), QXRES_OK);
    EXPECT_TRUE(c_.table().Contains(u"K"));
}

#ifndef _WIN32
// Each case runs in a child process under an alarm: a call that blocks
// fails the test instead of hanging it.
template <class Body>
void InChild(Body body) {
    EXPECT_EXIT(
        {
            alarm(10);
            body();
            std::fflush(stderr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

struct SpecialCase {
    const char* what;
    void (*make)(const std::string& path);
};

const SpecialCase kSpecials[] = {
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"a folder", [](const std::string& p) { fs::create_directory(p); }},
    {"a character device through a symbolic link",
     [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
};

TEST_F(FileFailure, NonRegularFilesNeverStall) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const SpecialCase& sc : kSpecials) {
        SCOPED_TRACE(sc.what);
        InChild([&] {
            const std::string path = dir_.path() + "/QXResEng.ini";
            sc.make(path);
            EXPECT_EQ(c_.SetResourceInfo(1, kEnglish), 1) << sc.what;
            bool cleared = false;
            std::u16string text;
            EXPECT_EQ(Ex(cleared, text), 1) << sc.what;
            EXPECT_TRUE(cleared) << sc.what;
            EXPECT_EQ(c_.AllLanguageComparison(u"v", u"K", 1), 0) << sc.what;
            // Once a regular file takes its place, it is read.
            fs::remove(path);
            dir_.Write("QXResEng.ini", "[STRINGTABLE]\nK=v\n");
            EXPECT_EQ(c_.AllLanguageComparison(u"v", u"K", 1), 1) << sc.what;
            EXPECT_EQ(c_.SetResourceInfo(1, kEnglish), 0) << sc.what;
        });
    }
}

TEST_F(FileFailure, NoDescriptorLeftIsNoValueAndIsReadAgain) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    dir_.Write("QXResEng.ini", "[STRINGTABLE]\nK=v\n");
    InChild([&] {
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int next = dup(0);  // the lowest free descriptor
        ASSERT_GE(next, 0);
        close(next);
        struct rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(next);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        // Only the library runs while starved: the sanitizers' own checks of
        // the test's objects need a descriptor and would report falsely.
        qx::ResourceController& c = c_;
        char16_t buf[16];
        for (char16_t& u : buf) u = u'#';
        const int32_t starved = c.GetResourceEX(1, kEnglish, u"K", buf, 16);
        const int32_t compared = c.AllLanguageComparison(u"v", u"K", 1);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_EQ(starved, 1);
        EXPECT_EQ(std::u16string(buf, 16), std::u16string(16, u'\0'));
        EXPECT_EQ(compared, 0);
        bool cleared = false;
        std::u16string text;
        EXPECT_EQ(c_.AllLanguageComparison(u"v", u"K", 1), QXRES_MATCHED);
        EXPECT_EQ(Ex(cleared, text), QXRES_OK);
        EXPECT_EQ(text, u"v");
    });
}

// Dates a signed count of nanoseconds cannot hold: no overflow, and a file
// dated in the future is never kept, however long ago it was written.
TEST(FileDates, FarFutureAndPre1970Times) {
    struct DateCase {
        const char* what;
        time_t sec;
        bool future;
    };
    const DateCase cases[] = {
        {"year 2300", 10'413'792'000, true},
        {"year 1900", -2'208'988'800, false},
        {"one second before 1970", -1, false},
    };
    qxtest::TempDir dir;
    for (const DateCase& d : cases) {
        const std::string file = dir.Write("d.ini", "[STRINGTABLE]\nA=one\n");
        const struct timespec times[2] = {{d.sec, 500'000'000}, {d.sec, 500'000'000}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << d.what;
        qx::ProfileService s;
        s.set_granularity_ns(1);
        usleep(20'000);  // the change time is now; let it pass
        const std::u16string path = qxtest::U16(file);
        char out[8];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.GetString(path.c_str(), "STRINGTABLE", "A", "", out, sizeof out), 3u);
            EXPECT_STREQ(out, "one") << d.what;
        }
        EXPECT_EQ(s.stats().cache_hits, d.future ? 0u : 2u) << d.what;
    }
}
#endif

}  // namespace
