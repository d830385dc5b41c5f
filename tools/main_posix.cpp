// Entry point on POSIX: the arguments arrive as bytes, UTF-8 or not.
#include <signal.h>

#include <iostream>

#include "tools/subcommands.h"
#include "util/utf.h"

int main(int argc, char** argv) {
    // Over a file-size limit a write fails with EFBIG instead of killing the
    // program, which then removes what it staged and says so.
    ::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::u16string> args;
    // A byte that is not UTF-8 (a folder named in Latin-1) is kept as a lone
    // surrogate, so that the path reaches the system as given.
    for (int i = 1; i < argc; ++i) args.push_back(qx::FromSystemBytes(argv[i]));
    return qxtools::Main(args, std::cout, std::cerr);
}
