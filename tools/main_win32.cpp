// Entry point on Windows: wmain takes the arguments in UTF-16, whatever the
// ANSI code page, so folder names in any script reach the library intact.
#include <iostream>

#include "tools/check.h"
#include "tools/subcommands.h"

// The C runtime's start-up calls it by name; no header declares it.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    // msvcrt.dll's heap takes one lock for every allocation, and a check
    // allocates for every line: threads checking files side by side wait on
    // each other more than they gain (under Wine, four took three times as
    // long as one).
    qxtools::SetCheckThreads(1);
    return qxtools::Main(args, std::cout, std::cerr);
}
