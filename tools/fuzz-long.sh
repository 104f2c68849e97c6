#!/usr/bin/env bash
# Runs every fuzz target for a long time outside CI: one target at a time (one core), at low priority,
# each for SECONDS (default 1800), from the corpus earlier runs left in build/fuzz. The log of each
# target, with its executions (stat::number_of_executed_units) and findings, goes to build/fuzz/long-runs/.
# Usage: tools/fuzz-long.sh [SECONDS] [ctest name filter]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-1800}"
filter="${2:-.}"
export LC_ALL=C.UTF-8 TZ=UTC
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/long-runs
for name in $(ctest --test-dir build/fuzz -L fuzz -R "$filter" -N | sed -n 's/^ *Test *#[0-9]*: //p'); do
    echo "== $name: $seconds s"
    YVO_FUZZ_SECONDS="$seconds" nice -n 15 ctest --test-dir build/fuzz -R "^$name\$" --timeout $((seconds * 2 + 600)) -V \
        >"build/fuzz/long-runs/$name.log" 2>&1 && echo "   passed" || echo "   FAILED"
    grep -h 'stat::number_of_executed_units\|Last progress line\|: in ' "build/fuzz/long-runs/$name.log" || true
done
