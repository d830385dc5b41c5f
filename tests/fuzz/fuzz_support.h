// Shared by the fuzz targets: a checked condition that stops the run with a
// message, a private scratch folder, and a reader that turns the fuzzer's
// bytes into arguments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Aborts, so that libFuzzer keeps the input and the replay program fails.
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::qxfuzz::Fail(#cond, __FILE__, __LINE__))

// Each target's entry point, as libFuzzer and the replay program call it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qxfuzz {

[[noreturn]] void Fail(const char* what, const char* file, int line);

// A folder private to this process, made on first use and removed at exit.
const std::string& ScratchDir();

// Writes exactly `size` bytes to `path`, replacing the file.
void WriteFile(const std::string& path, const void* data, size_t size);

// UTF-8 (the scratch paths are ASCII) to UTF-16.
std::u16string Widen(const std::string& s);

// Takes arguments from the front of the input; past its end every read gives
// zeros, so each input decodes to some call sequence.
class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ >= end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    // Little-endian; each part read in its own statement, so in input order.
    uint16_t U16() {
        const unsigned lo = Byte();
        return static_cast<uint16_t>(lo | (unsigned{Byte()} << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    // Up to `n` bytes (fewer at the end of the input).
    std::string Bytes(size_t n);
    std::string Rest() { return Bytes(left()); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace qxfuzz
