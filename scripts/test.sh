#!/bin/sh
# Builds VELMOR and runs the whole test suite twice: a normal build, and a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. Both runs go
# to the end; the last line counts the tests of both ("N passed, N failed,
# N skipped"), and the script exits non-zero when a test failed.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# run_suite NAME COMMAND...: runs the command with its output shown and kept
# in $logs/NAME.log, and its exit code in $logs/NAME.rc.
run_suite() {
  name="$1"
  shift
  { rc=0; "$@" || rc=$?; echo "$rc" > "$logs/$name.rc"; } 2>&1 | tee "$logs/$name.log"
}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j "$jobs"
run_suite test ctest --test-dir build/test --output-on-failure -j "$jobs"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
run_suite sanitize env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The counts from ctest's summary line ("99% tests passed, 1 tests failed out
# of 730") and its list of skipped tests. A run without a summary line
# counts as one failure.
passed=0
failed=0
skipped=0
status=0
for name in test sanitize; do
  [ "$(cat "$logs/$name.rc")" = 0 ] || status=1
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$name.log" | tail -n 1)"
  if [ -z "$summary" ]; then
    echo "The $name run gave no test summary."
    failed=$((failed + 1))
    status=1
    continue
  fi
  total="$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')"
  bad="$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')"
  skips="$(grep -c '(Skipped)$' "$logs/$name.log" || true)"
  passed=$((passed + total - bad - skips))
  failed=$((failed + bad))
  skipped=$((skipped + skips))
done
[ "$failed" = 0 ] || status=1
echo "$passed passed, $failed failed, $skipped skipped"
exit "$status"
