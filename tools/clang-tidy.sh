#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our own sources (app, data, reports, platform,
# tools: not the tests, benchmarks or generated files), in parallel, with the compile commands of
# the dev build (configure it first). Every check is an error, so any finding fails the run.
#   tools/clang-tidy.sh [JOBS]   (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/dev
[ -f "$build/compile_commands.json" ] || { echo "configure the dev build first" >&2; exit 2; }
# run-clang-tidy colours its output and names each file it starts: only the findings are shown.
run-clang-tidy -quiet -p "$build" -j "${1:-$(nproc)}" "^$PWD/(app|data|reports|platform|tools)/.*\.cpp$" 2>&1 |
    sed 's/\x1b\[[0-9;]*m//g' |
    { grep -v -e ' warnings\? generated\.$' -e '^Suppressed ' -e '^Use -header-filter' -e '^clang-tidy-[0-9]* ' \
              -e '^Running clang-tidy' -e '^$' || true; }
