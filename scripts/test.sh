#!/usr/bin/env bash
# Installs what the tests need (as root, through apt-get), then configures,
# builds and tests the Linux build and the Windows build (under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake:cmake g++:g++ ninja:ninja-build nm:binutils \
    /usr/src/googletest/CMakeLists.txt:googletest \
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    /usr/lib/wine/wine64:wine64 pkg-config:pkg-config

jobs=$(nproc)
status=0
for preset in linux windows; do
    echo "=== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== $preset: test"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
