// The profile service on arbitrary file bytes, sections and keys. A fresh
// service (the file is just written, so it never keeps it and scans the
// bytes) must answer exactly as a warm one that keeps every file it reads
// and answers again from what it kept.
//
// Input: flags, cap (2 bytes), section length and bytes, key length and
// bytes, fallback length and bytes, then the file's bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "profile/profile_service.h"
#include "profile/profile_string_reader.h"

namespace {

using qx::ProfileService;

constexpr size_t kCanary = 16;
constexpr char kCanaryByte = '\x5A';

struct Answer {
    size_t n;
    std::string text;
    bool operator==(const Answer& o) const { return n == o.n && text == o.text; }
};

// One GetString into a guarded buffer of `cap` bytes: the answer is NUL-
// terminated inside the buffer, holds no earlier NUL, and nothing after the
// buffer is written.
Answer Ask(ProfileService& service, const char16_t* path, const std::string& section,
           const std::string& key, const char* fallback, size_t cap) {
    std::vector<char> out(cap + kCanary, kCanaryByte);
    const size_t n =
        service.GetString(path, section.c_str(), key.c_str(), fallback, out.data(), cap);
    FUZZ_CHECK(n < cap);
    FUZZ_CHECK(out[n] == 0);
    FUZZ_CHECK(std::strlen(out.data()) == n);
    for (size_t i = cap; i < out.size(); ++i) FUZZ_CHECK(out[i] == kCanaryByte);
    return {n, std::string(out.data(), n)};
}

// The keys and section names the file itself uses, so that lookups hit.
void Harvest(const std::string& file, std::vector<std::string>& keys,
             std::vector<std::string>& sections) {
    size_t at = 0;
    while (at < file.size() && keys.size() < 6) {
        size_t e = file.find_first_of("\r\n", at);
        if (e == std::string::npos) e = file.size();
        const std::string line = file.substr(at, e - at);
        at = e + 1;
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close != std::string::npos && close > 0 && sections.size() < 3)
                sections.push_back(line.substr(1, close - 1));
            continue;
        }
        const size_t eq = line.find('=');
        keys.push_back(line.substr(0, eq));
    }
}

std::string CString(std::string s) {
    s.resize(std::strlen(s.c_str()));  // the service takes NUL-terminated names
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qxfuzz::Input in(data, size);
    const uint8_t flags = in.Byte();
    const size_t cap = 1 + in.U16() % 1100;
    const std::string section = CString(in.Bytes(in.Byte()));
    const std::string key = CString(in.Bytes(in.Byte()));
    const std::string fallback_bytes = CString(in.Bytes(in.Byte()));
    const char* fallback = (flags & 1) ? nullptr : fallback_bytes.c_str();
    const std::string file = in.Rest();

    // A new path for each input: a warm service must never meet an earlier
    // file's kept section under a reused name within one clock tick.
    static unsigned long serial = 0;
    const std::string path = qxfuzz::ScratchDir() + "/p" + std::to_string(++serial) + ".ini";
    const std::u16string wpath = qxfuzz::Widen(path);
    qxfuzz::WriteFile(path, file.data(), file.size());

    // Keeps every file at once, however recent: only the path keys its cache.
    static ProfileService warm;
    warm.set_granularity_ns(-(int64_t{1} << 62));
    ProfileService fresh;

    std::vector<std::string> keys = {key, "", " " + key + " "};
    std::vector<std::string> sections = {section, "STRINGTABLE"};
    Harvest(file, keys, sections);

    const uint64_t hits_before = warm.stats().cache_hits;
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            const std::string ks = CString(k), ss = CString(s);
            for (size_t c : {cap, qx::kProfileReadBytes}) {
                const Answer cold = Ask(fresh, wpath.c_str(), ss, ks, fallback, c);
                FUZZ_CHECK(Ask(warm, wpath.c_str(), ss, ks, fallback, c) == cold);
                FUZZ_CHECK(Ask(warm, wpath.c_str(), ss, ks, fallback, c) == cold);
            }
        }
    }
    // The warm service did answer from what it kept.
    FUZZ_CHECK(warm.stats().cache_hits > hits_before);
    FUZZ_CHECK(fresh.stats().cache_hits == 0);

    // Without a file, each service gives the fallback cut to the buffer.
    std::remove(path.c_str());
    const std::string want = fallback ? fallback : "";
    for (ProfileService* service : {&fresh, &warm}) {
        const Answer a = Ask(*service, wpath.c_str(), section, key, fallback, cap);
        FUZZ_CHECK(a.text == want.substr(0, std::min(want.size(), cap - 1)));
    }
    return 0;
}
