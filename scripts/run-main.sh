#!/bin/sh
# Builds VELMOR and runs the main job: an unattended optimising run (batch
# level 7, drawing off) of the bundled sample program samples/sample.nc with
# the sample set (samples/velmor.ini and its tool, arbor, controller and
# machine files) on a 100 x 80 x 30 stock. The machined workpiece, the run
# log, the reports and the optimised NC program are written into out/.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF
cmake --build build/release -j "$(nproc)"
mkdir -p out
rm -f out/machined.zoz out/OPTNC.NC
out="$(pwd)/out"
cd samples
status=0
../build/release/velmor -X7 "-D(100,80,30,0,0,-30)" sample.nc -VA -O ../out/machined.zoz || status=$?
echo "velmor ended with exit code $status. Outputs in $out:"
for file in machined.zoz OPTNC.NC velmor.log; do
  if [ -f "$out/$file" ]; then echo "  $out/$file"; else echo "  $out/$file (missing)"; fi
done
for file in "$out"/*; do
  case "$(basename "$file")" in
    machined.zoz|OPTNC.NC|velmor.log) ;;
    *) echo "  $file" ;;
  esac
done
exit "$status"
