#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace qxfuzz {

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "qxres fuzz: invariant broken at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

namespace {
std::string g_scratch;
void RemoveScratch() {
    std::error_code ec;
    if (!g_scratch.empty()) fs::remove_all(g_scratch, ec);
}
}  // namespace

const std::string& ScratchDir() {
    if (!g_scratch.empty()) return g_scratch;
    std::random_device rd;
    for (int i = 0; i < 100 && g_scratch.empty(); ++i) {
        const fs::path p = fs::temp_directory_path() / ("qxres-fuzz-" + std::to_string(rd()));
        if (fs::create_directory(p)) g_scratch = p.string();
    }
    FUZZ_CHECK(!g_scratch.empty());
    std::atexit(RemoveScratch);
    return g_scratch;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    FUZZ_CHECK(!out.fail());
}

std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp = c;
        int len = 1;
        if (c >= 0xF0)
            cp = c & 0x07, len = 4;
        else if (c >= 0xE0)
            cp = c & 0x0F, len = 3;
        else if (c >= 0xC0)
            cp = c & 0x1F, len = 2;
        for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Input::Bytes(size_t n) {
    if (n > left()) n = left();
    std::string out(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return out;
}

}  // namespace qxfuzz
