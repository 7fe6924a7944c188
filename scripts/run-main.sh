#!/bin/sh
# Builds VELMOR and runs the main job on the bundled samples.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF
cmake --build build/release -j "$(nproc)"
mkdir -p out
cd samples
../build/release/velmor
