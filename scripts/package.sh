#!/usr/bin/env bash
# Builds the release files into build/packages/:
#   qxres-VERSION-win64.zip        the Windows DLL, tool, import libraries, header,
#                                  documents (the manual pages as text, which
#                                  man-db renders), the demo host and the sample
#                                  folder
#   libqxres1_VERSION_amd64.deb    the shared library
#   libqxres-dev_VERSION_amd64.deb header, link, CMake and pkg-config files
#   qxres-tools_VERSION_amd64.deb  the command-line tool
#   qxres-VERSION.tar.gz           the sources committed at HEAD (git archive)
# Both builds are Release builds without tests or examples, kept in
# build/release/ so that a second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake:cmake g++:g++ ninja:ninja-build git:git \
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    llvm-dlltool:llvm dpkg-shlibdeps:dpkg-dev file:file man:man-db

out=build/packages
jobs=${QXRES_JOBS:-$(nproc)}
rm -rf "$out"
mkdir -p "$out"
# The Debian changelog is dated by the last commit, not by the build.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
release="-G Ninja -DCMAKE_BUILD_TYPE=Release -DQXRES_BUILD_TESTS=OFF -DQXRES_BUILD_EXAMPLES=OFF"

echo "=== Linux release build and Debian packages"
# The packages install below /usr, so the library goes to the multiarch folder.
# They are built with Debian's flags and every hardening feature (stack
# protector, fortified functions, relro, bind now, PIE) ahead of the Release
# build's -O3, and stripped as Debian strips (cmake/debian/strip.sh).
deb_flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cppflags=$(deb_flags CPPFLAGS)
cmake -S . -B build/release/linux $release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQXRES_DEBIAN_PACKAGES=ON -DCMAKE_STRIP="$PWD/cmake/debian/strip.sh" \
    -DCMAKE_C_FLAGS="$(deb_flags CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(deb_flags CXXFLAGS) $cppflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$(deb_flags LDFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(deb_flags LDFLAGS)" >/dev/null
cmake --build build/release/linux -j "$jobs"
(cd build/release/linux && cpack -G DEB -B "$PWD/cpack" >/dev/null)
mv build/release/linux/cpack/*.deb "$out"/

echo "=== Windows release build and ZIP"
cmake -S . -B build/release/windows $release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/release/windows -j "$jobs"
(cd build/release/windows && cpack -G ZIP -B "$PWD/cpack" >/dev/null)
mv build/release/windows/cpack/*.zip "$out"/

echo "=== Source archive"
version=$(sed -n 's/^project(qxres VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    git archive --format=tar.gz --prefix="qxres-$version/" -o "$out/qxres-$version.tar.gz" HEAD
else
    # Unpacked from a source archive: the tree as it stands, without builds.
    tar -czf "$out/qxres-$version.tar.gz" --exclude=./build --exclude=./.git \
        --transform="s,^\.,qxres-$version," .
fi

rm -rf build/release/linux/cpack build/release/windows/cpack
ls -l "$out"
