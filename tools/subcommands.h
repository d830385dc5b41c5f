// The qxres command's entry and its subcommands: each takes the arguments
// after its own name, writes results to `out` and usage and complaints to
// `err`, and gives the exit status (tools/command_line.h).
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace qxtools {

// The whole command line without the program's name.
int Main(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);

int GetMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
int ExportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
int ImportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
int PseudoMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
extern const char kGetUsage[];
extern const char kExportUsage[];
extern const char kImportUsage[];
extern const char kPseudoUsage[];

// The version this build carries ("1.0.0").
extern const char kVersion[];

}  // namespace qxtools
