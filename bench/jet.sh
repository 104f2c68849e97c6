#!/usr/bin/env bash
# The Access path at scale, beside its floors measured in the same run:
#
#   bench/jet.sh [RUNS] [TRANSACTIONS...]     (defaults: 3 runs; 100000 and 1000000 transactions)
#
# For each size, a native demo file (yvo-demo-db, one client per 50 transactions) and the same data as
# an Access file (yvo-make-jet, amounts as Currency). For each report's command with every category
# ticked and the whole date range (bench-report-figures first-page-changed):
#   first page, changed file   the file's time changed, then the command's queries and its first page:
#                              the Access file is read again whole (yvo-jet-reader) and loaded;
#                              against mdb-export writing the three tables the queries read
#   peak memory                the largest resident size of the bench process and of its reader
#                              (GNU time); against mdb-export's and the native file's for the same data
# Times are min / median of RUNS runs. Builds what it needs in build/dev.
set -euo pipefail

runs=${1:-3}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

for tool in mdb-export /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench/jet.sh: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build/dev --target bench-report-figures yvo-jet-reader yvo-demo-db yvo-make-jet -j2 >/dev/null
bin=build/dev/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

# "min / median" of numbers on stdin.
minmed() {
    sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                         printf "%.0f / %.0f", v[1], m }'
}
max() { sort -g | tail -1; }
mb() { awk '{ printf "%.0f MB", $1 / 1024 }'; }
# Runs a command under GNU time; its peak resident KB goes to the file $1.
peak() {
    local out=$1
    shift
    /usr/bin/time -f "%M" -o "$out" "$@"
}

printf '%-28s %-10s %-14s %-24s %-30s %s\n' "Figure" "Size" "Report" "Measured" "Floor" "Goal"
for size in "${sizes[@]}"; do
    native=$work/native-$size.mdb
    jet=$work/jet-$size.mdb
    "$bin/yvo-demo-db" "$native" --clients $(( size / 50 > 0 ? size / 50 : 1 )) --transactions "$size" >/dev/null
    "$bin/yvo-make-jet" "$native" "$jet"
    printf '%-28s %-10s %-14s %-24s %s\n' "file size" "$size" "-" \
        "$(stat -c %s "$jet" | awk '{ printf "%.1f MB Access", $1 / 1048576 }')" \
        "$(stat -c %s "$native" | awk '{ printf "%.1f MB native", $1 / 1048576 }')"

    # The floor: mdb-export writing the three tables, one run after another.
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        for table in CLIENTS INEXTB TRANS; do
            peak "$work/export-$table.peak" mdb-export "$jet" "$table" >/dev/null
        done
        echo $(( ($(date +%s%N) - start) / 1000000 ))
    done >"$work/export.ms"
    cat "$work"/export-*.peak | max >"$work/export.peak"

    for report in detailed summary open-invoices; do
        peak "$work/jet.peak" "$bin/bench-report-figures" "$jet" "$report" first-page-changed "$runs" \
            >"$work/jet.first"
        peak "$work/native.peak" "$bin/bench-report-figures" "$native" "$report" first-page-changed 1 \
            >/dev/null
        printf '%-28s %-10s %-14s %-24s %-30s %s\n' "first page, changed, ms" "$size" "$report" \
            "$(awk '$1 == "first_page_ms" { print $2 }' "$work/jet.first" | minmed)" \
            "$(minmed <"$work/export.ms") (mdb-export)" "<= 1.0x mdb-export"
        printf '%-28s %-10s %-14s %-24s %-30s %s\n' "peak memory" "$size" "$report" "$(mb <"$work/jet.peak")" \
            "$(mb <"$work/native.peak") native, $(mb <"$work/export.peak") mdb-export" "<= 1.5x native"
    done
done
