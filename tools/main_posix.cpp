// Entry point on POSIX: the arguments arrive in UTF-8.
#include <iostream>

#include "platform/codepage.h"
#include "tools/check.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::u16string w(qx::Utf8ToUtf16(a.data(), a.size(), nullptr, 0), u'\0');
        qx::Utf8ToUtf16(a.data(), a.size(), w.data(), w.size());
        args.push_back(std::move(w));
    }
    return qxcheck::Main(args, std::cout, std::cerr);
}
