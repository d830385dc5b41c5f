// `qxres check` run in the test's own process: its exit status, and what it
// wrote to standard output and standard error.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "tools/subcommands.h"
#include "unit/support.h"

namespace qxtest {

inline int RunCheck(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::vector<std::u16string> wide{u"check"};
    for (const std::string& a : args) wide.push_back(U16(a));
    std::ostringstream o, e;
    const int status = qxtools::Main(wide, o, e);
    out = o.str();
    err = e.str();
    return status;
}

}  // namespace qxtest
