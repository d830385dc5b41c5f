#!/usr/bin/env python3
"""Reads the includes of every tracked source and fails on a layout rule.

The library's folders are modules that only call down. A file includes
headers of its own module or of a module below it, so only api/ includes
api/, and nothing outside platform/ includes an operating-system header;
inside platform/, the OS files (posix/, win32/) leave the fault and test
seams to the shared front.
The programs around the library (tests/, bench/, tools/, examples/) follow
the rules README.md's "Layout" states for them. No library file reads the
environment: its folders come from the host, the registry or the POSIX
stand-ins fixed at build time, as README.md's "The default folder" says.

Usage: check_includes.py [--self-test]   (run from anywhere in the checkout)
"""
import os
import re
import subprocess
import sys

# Each module and the rank it calls down from; modules of one rank are peers
# and include nothing of each other.
RANK = {
    "api": 7,
    "lookup": 6,
    "match": 6,
    "inspect": 5,
    "loader": 4,
    "profile": 4,
    "blocks": 3,
    "platform": 2,
    "util": 1,
}

# Headers of the C and C++ standard libraries, and of the libraries the
# programs around the library build with: anything else in angle brackets is
# an operating system's.
STANDARD = set("""
algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt complex condition_variable
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar
cwchar cwctype deque exception execution filesystem forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream
iterator limits list locale map memory memory_resource mutex new numeric
optional ostream queue random ratio regex scoped_allocator set shared_mutex
sstream stack stdexcept streambuf string string_view system_error thread
tuple type_traits typeindex typeinfo unordered_map unordered_set utility
valarray variant vector
assert.h ctype.h errno.h inttypes.h limits.h math.h stdarg.h stddef.h
stdint.h stdio.h stdlib.h string.h uchar.h wchar.h
emmintrin.h
gtest/gtest.h benchmark/benchmark.h ini.h SimpleIni.h qxres.h
""".split())

# The fault and test seams, which only the shared front of platform/ calls.
SEAMS = {"platform/fault.h", "platform/test_roots.h"}

# The entry points of the qxres command take the command line from the system.
TOOL_ENTRY_POINTS = {"tools/main_posix.cpp", "tools/main_win32.cpp"}

# What reads an environment variable, in C, POSIX or Windows.
ENVIRONMENT = re.compile(r"\b(getenv|secure_getenv|_wgetenv|_dupenv_s|_wdupenv_s|environ|_environ|"
                         r"__environ|GetEnvironmentVariable[AW]?|GetEnvironmentStrings[AW]?|"
                         r"ExpandEnvironmentStrings[AW]?)\b")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE = re.compile(r"\.(c|cpp|h)$")


def module_of(path):
    top = path.split("/", 1)[0]
    return top if top in RANK else None


def violations(path, includes):
    """The rule each include of `path` breaks: (line, include, why)."""
    out = []
    mod = module_of(path)
    top = path.split("/", 1)[0]
    for line, kind, name in includes:
        if kind == "<":
            if name in STANDARD:
                continue
            if mod == "platform" or top in ("tests", "bench"):
                continue
            if path in TOOL_ENTRY_POINTS:
                continue
            out.append((line, name, "an operating-system header outside platform/"))
            continue
        target = module_of(name)
        if top == "examples":
            if name != "qxres.h":
                out.append((line, name, "an example includes only the public header"))
            continue
        if mod is None:
            continue  # tests, bench and tools may include any module
        if target is None:
            out.append((line, name, "a library file includes headers by their module path"))
        elif target == "api" and mod != "api":
            out.append((line, name, "only api/ includes api/"))
        elif path.startswith(("platform/posix/", "platform/win32/")) and name in SEAMS:
            out.append((line, name, "the seams are the front's: an OS file holds system calls"))
        elif target != mod and RANK[target] >= RANK[mod]:
            out.append((line, name, "%s/ does not include %s/ (only modules below it)" %
                        (mod, target)))
    return out


def environment_reads(path, text):
    """The lines of a library file that read the environment: (line, name)."""
    if module_of(path) is None:
        return []  # the tests, the tools and the benchmarks may
    out = []
    for n, line in enumerate(text.splitlines(), 1):
        m = ENVIRONMENT.search(line.split("//", 1)[0])
        if m:
            out.append((n, m.group(1)))
    return out


def includes_of(text):
    found = []
    for n, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            found.append((n, m.group(1), m.group(2)))
    return found


def self_test():
    cases = [
        # (file, include, allowed)
        ("lookup/title.cpp", '"lookup/title.h"', True),
        ("lookup/title.cpp", '"loader/string_table.h"', True),
        ("lookup/title.cpp", '"api/codes.h"', False),
        ("lookup/title.cpp", '"match/all_language.h"', False),
        ("match/all_language.cpp", '"profile/profile_service.h"', True),
        ("loader/split_entry.cpp", '"profile/profile_rules.h"', False),
        ("loader/split_entry.cpp", '"inspect/entry_listing.h"', False),
        ("inspect/entry_listing.cpp", '"loader/resource_file_loader.h"', True),
        ("util/wide.cpp", '"platform/path.h"', False),
        ("util/wide.cpp", '"util/scan.h"', True),
        ("util/utf.cpp", '"blocks/key_hash.h"', False),
        ("loader/string_table.h", '"blocks/hash_index.h"', True),
        ("match/all_language_cache.h", '"blocks/arena.h"', True),
        ("profile/profile_service.cpp", '"blocks/key_hash.h"', True),
        ("blocks/arena.cpp", '"platform/large_block.h"', True),
        ("blocks/hash_index.h", '"loader/string_table.h"', False),
        ("blocks/key_hash.cpp", '"profile/profile_rules.h"', False),
        ("blocks/arena.cpp", "<sys/mman.h>", False),
        ("platform/path.cpp", '"util/wide.h"', True),
        ("api/controller.cpp", '"api/qxres.h"', True),
        ("loader/text_decoder.cpp", '"text_decoder.h"', False),
        ("platform/win32/file.cpp", "<windows.h>", True),
        ("platform/win32/file.cpp", '"platform/os.h"', True),
        ("platform/posix/file.cpp", '"platform/fault.h"', False),
        ("platform/file.cpp", '"platform/fault.h"', True),
        ("loader/text_decoder.cpp", "<windows.h>", False),
        ("util/utf.cpp", "<unistd.h>", False),
        ("util/utf.cpp", "<cstring>", True),
        ("tools/check.cpp", '"api/codes.h"', True),
        ("tools/check.cpp", "<sys/stat.h>", False),
        ("tools/main_posix.cpp", "<unistd.h>", True),
        ("tests/unit/file_failure_test.cpp", "<unistd.h>", True),
        ("bench/bench_os_win32.cpp", "<windows.h>", True),
        ("examples/demo.c", '"qxres.h"', True),
        ("examples/demo.c", '"api/controller.h"', False),
    ]
    environment = [
        # (file, a line of it, allowed)
        ("platform/posix/registry.cpp", 'const char* v = getenv("QXPLVPath");', False),
        ("platform/posix/path.cpp", "for (char** e = environ; *e; ++e) {", False),
        ("platform/win32/windows_directory.cpp", 'GetEnvironmentVariableW(L"windir", b, n);',
         False),
        ("api/default_folder.cpp", "// the folder is never taken from getenv()", True),
        ("platform/posix/registry.cpp", "const char* environment_free = kEtcRoot;", True),
        ("tests/unit/support.cpp", 'std::getenv("QXRES_FIXTURES");', True),
        ("tools/report.cpp", 'std::getenv("SOURCE_DATE_EPOCH");', True),
    ]
    failed = 0
    for path, line, allowed in environment:
        got = not environment_reads(path, line)
        if got != allowed:
            failed += 1
            print("self-test: %s with %r: %s, expected %s" %
                  (path, line, "allowed" if got else "refused",
                   "allowed" if allowed else "refused"))
    for path, include, allowed in cases:
        got = not violations(path, includes_of("#include " + include))
        if got != allowed:
            failed += 1
            print("self-test: %s including %s: %s, expected %s" %
                  (path, include, "allowed" if got else "refused",
                   "allowed" if allowed else "refused"))
    return failed


def main():
    if "--self-test" in sys.argv[1:]:
        failed = self_test()
        print("include rules self-test: %s" % ("ok" if not failed else "%d failed" % failed))
        return 1 if failed else 0
    root = subprocess.check_output(["git", "rev-parse", "--show-toplevel"], text=True).strip()
    files = sorted(set(subprocess.check_output(["git", "-C", root, "ls-files"],
                                               text=True).split()))
    bad = 0
    for path in files:
        if not SOURCE.search(path) or path.startswith("tests/fixtures/"):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, name, why in violations(path, includes_of(text)):
            print("%s:%d: includes %s: %s" % (path, line, name, why))
            bad += 1
        for line, name in environment_reads(path, text):
            print("%s:%d: %s: the library reads no environment variable" % (path, line, name))
            bad += 1
    if bad:
        print("include rules: %d violation%s" % (bad, "" if bad == 1 else "s"))
        return 1
    print("include rules: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
