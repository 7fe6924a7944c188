#!/bin/sh
# Builds VELMOR and runs the main job: velmor starts on the bundled sample
# set (samples/velmor.ini with its tool, arbor, controller and machine files),
# reads every setting file in its start-up order and exits by itself.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF
cmake --build build/release -j "$(nproc)"
cd samples
../build/release/velmor
echo "velmor: the sample set in samples/ was read; exit code $?"
