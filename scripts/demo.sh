#!/usr/bin/env bash
# Builds the Linux library and the demo host, and runs the demo on the sample
# resource folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages cmake:cmake g++:g++ ninja:ninja-build
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DQXRES_BUILD_TESTS=OFF \
    -DQXRES_BUILD_TOOLS=OFF >/dev/null
cmake --build build/demo --target qxres-demo
./build/demo/examples/qxres-demo examples/resources "$@"
