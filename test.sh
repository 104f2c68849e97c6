#!/usr/bin/env bash
# Builds and runs every test twice: in a normal build and in an address + undefined-behaviour
# sanitizer build, both with warnings as errors; checks our sources with clang-tidy (.clang-tidy);
# then runs each fuzz target briefly, failing on a crash, leak or hang in our code.
# Offscreen, en_US (set by the tests), UTC. Exits non-zero on any failure.
# The print tests start the CUPS scheduler and its PDF queue first (tools/start-print-queue.sh, a
# ctest fixture); where the scheduler cannot start they say so and skip.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

for preset in dev asan; do
    echo "== $preset build"
    cmake --preset "$preset" -DYVO_WERROR=ON >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2 --timeout 600 # a hung test fails, never holds the run
done

# The dev build's compile commands name every source as it was just built.
echo "== clang-tidy"
./tools/clang-tidy.sh

# A short run of every fuzz target (clang's libFuzzer), about 15 to 25 seconds each.
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz --timeout 600
