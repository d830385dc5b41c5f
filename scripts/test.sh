#!/usr/bin/env bash
# Installs what the tests need (as root, through apt-get), checks the layout's
# include rules and the formatting, then configures, builds (warnings are
# errors) and tests the Linux build, the Windows build (under Wine), the
# sanitizer build and the threads' stress test under ThreadSanitizer, makes the release files (scripts/package.sh) and tests
# them, and runs each fuzz target for a bounded time.
# QXRES_FUZZ_SECONDS sets that time (default 60; 0 skips fuzzing).
# An unformatted source fails the run (QXRES_FORMAT_GATE=0 only lists it,
# for a work in progress).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake:cmake g++:g++ ninja:ninja-build nm:binutils pkg-config:pkg-config \
    /usr/src/googletest/CMakeLists.txt:googletest \
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    /usr/lib/wine/wine64:wine64 clang:clang /usr/bin/python3:python3 \
    msgfmt:gettext po2xliff:translate-toolkit /usr/lib/python3/dist-packages/lxml:python3-lxml \
    /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev \
    llvm-dlltool:llvm lld-link:lld dpkg-shlibdeps:dpkg-dev file:file lintian:lintian git:git \
    clang-format-14:clang-format-14 chromium:chromium chromedriver:chromium-driver \
    /usr/lib/python3/dist-packages/selenium:python3-selenium \
    /usr/lib/python3/dist-packages/html5lib:python3-html5lib /usr/lib/python3/dist-packages/PIL:python3-pil

jobs=$(nproc)
status=0
echo "=== layout: include rules"
{ python3 scripts/check_includes.py --self-test && python3 scripts/check_includes.py; } || status=1
echo "=== format: clang-format 14"
if ! bash scripts/check_format.sh; then
    if [ "${QXRES_FORMAT_GATE:-1}" = 1 ]; then status=1; else echo "(listed only: QXRES_FORMAT_GATE=0)"; fi
fi

for preset in linux windows linux-sanitize linux-tsan; do
    echo "=== $preset: configure and build"
    cmake --preset "$preset" -DQXRES_WARNINGS_AS_ERRORS=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== $preset: test"
    ctest --preset "$preset" -j "$jobs" || status=1
done

echo "=== release files: scripts/package.sh, then their tests"
if bash scripts/package.sh; then
    cmake -S tests/packaging/artifacts -B build/package-tests -G Ninja \
        -DQXRES_TEST_JOBS="$jobs" >/dev/null
    ctest --test-dir build/package-tests -j 3 --output-on-failure || status=1
else
    status=1
fi

seconds=${QXRES_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
    echo "=== fuzz: each target for $seconds s"
    bash tests/fuzz/run.sh "$seconds" || status=1
fi
exit $status
