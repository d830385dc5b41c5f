/*
 * Stops a run on a broken condition, keeps one scratch folder per process and turns paths and
 * input bytes into what the targets need. The folder's name is made on the first request, stays in
 * a global, and is read again by the exit handler that deletes the folder.
 */
#include "fuzz_support.h"

#include "util/utf.h"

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
        // False means the name is already taken, so another is tried and no existing folder is
        // adopted.
        if (fs::create_directory(p)) g_scratch = p.string();
    }
    FUZZ_CHECK(!g_scratch.empty());
    std::atexit(RemoveScratch);
    return g_scratch;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a failed late write is seen by the check.
    out.close();
    FUZZ_CHECK(!out.fail());
}

std::u16string Widen(const std::string& s) {
    // Paths only: the library's own conversion serves.
    return qx::ToUtf16(s);
}

std::string Input::Bytes(size_t n) {
    if (n > left()) n = left();
    std::string out(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return out;
}

}  // namespace qxfuzz
