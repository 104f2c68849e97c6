#!/usr/bin/env bash
# The Access path at scale, beside its floors measured in the same run:
#
#   bench/jet.sh [RUNS] [TRANSACTIONS...]     (defaults: 3 runs; 100000 and 1000000 transactions)
#
# For each size, a native demo file (yvo-demo-db, one client per 50 transactions) and the same data as
# an Access file (yvo-make-jet, amounts as Currency), each also with one row changed (one transaction's
# amount paid). For each report's command with every category ticked and the whole date range
# (bench-report-figures first-page and first-page-changed):
#   first page, one-row change the other state's bytes written over the file, then the command's
#                              queries and its first page: the Access file is copied, read again by
#                              yvo-jet-reader and loaded; against mdb-export writing the three tables
#                              the queries read, and against the same command over the unchanged file
#   first page, native         the same over the native file, changed and unchanged
#   peak memory                the largest resident size of the bench process and of its reader
#                              (GNU time) over the changing file; against mdb-export's and the native
#                              file's for the same data
# Times are min / median of RUNS runs. Builds what it needs in build/dev.
set -euo pipefail

runs=${1:-3}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

for tool in mdb-export sqlite3 /usr/bin/time; do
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

# "min / median" of the first_page_ms lines of a bench output, the first run left out when $2 is set
# (the unchanged figure is what the later runs take, with the snapshot and its caches warm).
firstpage() {
    awk -v skip="${2:-}" '$1 == "first_page_ms" { if (skip != "" && !n++) next; print $2 }' "$1" | minmed
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %-10s %-14s %-24s %-36s %s\n' "Figure" "Size" "Report" "Measured" "Floor" "Goal"
for size in "${sizes[@]}"; do
    native=$work/native-$size.mdb
    jet=$work/jet-$size.mdb
    "$bin/yvo-demo-db" "$work/native-a-$size.mdb" --clients $(( size / 50 > 0 ? size / 50 : 1 )) --transactions "$size" >/dev/null
    cp "$work/native-a-$size.mdb" "$work/native-b-$size.mdb"
    sqlite3 "$work/native-b-$size.mdb" \
        'UPDATE TRANS SET "Amount Paid" = "Amount Paid" + 1 WHERE rowid = (SELECT max(rowid) / 2 FROM TRANS);'
    "$bin/yvo-make-jet" "$work/native-a-$size.mdb" "$work/jet-a-$size.mdb"
    "$bin/yvo-make-jet" "$work/native-b-$size.mdb" "$work/jet-b-$size.mdb"
    cp "$work/native-a-$size.mdb" "$native"
    cp "$work/jet-a-$size.mdb" "$jet"
    printf '%-34s %-10s %-14s %-24s %s\n' "file size" "$size" "-" \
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
            "$work/jet-a-$size.mdb" "$work/jet-b-$size.mdb" >"$work/jet.changed"
        "$bin/bench-report-figures" "$jet" "$report" first-page $(( runs + 1 )) >"$work/jet.same"
        peak "$work/native.peak" "$bin/bench-report-figures" "$native" "$report" first-page-changed "$runs" \
            "$work/native-a-$size.mdb" "$work/native-b-$size.mdb" >"$work/native.changed"
        "$bin/bench-report-figures" "$native" "$report" first-page $(( runs + 1 )) >"$work/native.same"
        printf '%-34s %-10s %-14s %-24s %-36s %s\n' "first page, one-row change, ms" "$size" "$report" \
            "$(firstpage "$work/jet.changed")" "$(minmed <"$work/export.ms") (mdb-export)" "<= 1.0x mdb-export"
        printf '%-34s %-10s %-14s %-24s %-36s %s\n' "first page, unchanged, ms" "$size" "$report" \
            "$(firstpage "$work/jet.same" skip)" "-" "-"
        printf '%-34s %-10s %-14s %-24s %-36s %s\n' "native first page, one-row change" "$size" "$report" \
            "$(firstpage "$work/native.changed")" "$(firstpage "$work/native.same" skip) (unchanged)" "close to unchanged"
        printf '%-34s %-10s %-14s %-24s %-36s %s\n' "peak memory" "$size" "$report" "$(mb <"$work/jet.peak")" \
            "$(mb <"$work/native.peak") native, $(mb <"$work/export.peak") mdb-export" "<= 1.5x native"
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
