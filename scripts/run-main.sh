#!/bin/sh
# Builds VELMOR and runs the main job: an unattended optimising run (batch
# level 7, drawing off) of the bundled sample program sample.nc with the
# sample set (velmor.ini and its tool, arbor, controller and machine files)
# on a 100 x 80 x 30 stock. The job works on a fresh copy of samples/ in
# out/samples, so that the tracked files are never rewritten; out/ is
# cleared first. The machined workpiece, the run log, the reports and the
# optimised NC program are written into out/.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF
cmake --build build/release -j "$(nproc)"

# A clean out/ with its own copy of the sample set. The copy's INI sends the
# outputs to its parent folder, out/ itself.
out="$(pwd)/out"
rm -rf "$out"
mkdir -p "$out"
cp -R samples "$out/samples"
sed -i 's|=\.\./out$|=..|' "$out/samples/velmor.ini"

cd "$out/samples"
status=0
../../build/release/velmor -X7 "-D(100,80,30,0,0,-30)" sample.nc -VA -O ../machined.zoz || status=$?

echo "Outputs in $out:"
for file in machined.zoz OPTNC.NC velmor.log; do
  if [ -f "$out/$file" ]; then echo "  $out/$file"; else echo "  $out/$file (missing)"; fi
done
for file in "$out"/*; do
  case "$(basename "$file")" in
    machined.zoz|OPTNC.NC|velmor.log|samples) ;;
    *) echo "  $file" ;;
  esac
done
case "$status" in
  0) echo "velmor ended with exit code 0: the run was clean." ;;
  255) echo "velmor ended with exit code 255: the run ended in an alarm or did not finish its work; see $out/velmor.log." ;;
  *) echo "velmor ended with exit code $status: it failed." ;;
esac
exit "$status"
