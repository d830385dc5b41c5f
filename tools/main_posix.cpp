// Entry point on POSIX: the arguments arrive in UTF-8.
#include <iostream>

#include "tools/catalogue.h"
#include "util/utf.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(qx::ToUtf16(argv[i]));
    }
    return qxcheck::Main(args, std::cout, std::cerr);
}
