#!/usr/bin/env bash
# The performance figures over one billing file, each beside its floor measured in the same run:
#
#   bench/run.sh FILE [RUNS]
#
# Every report's command with every category ticked and the whole date range (bench-report-figures):
#   first page   the command's query opens and its first page, against the sqlite3 CLI running the
#                same SQL texts (dates filled in) on the same file
#   layout       detail rows laid out per second, against walking the same rows without placing them
#   PDF          held pages written per second, against the same PDF writer writing blank pages
#   memory       peak bytes per row with every page held as the preview holds them, against what
#                the rows alone hold once open; bytes per page held, and in a saved report (.yvr)
# The Access path (an Access file read again after a change, its first page and peak memory, beside
# mdb-export and the native file of the same data, at 100,000 and 1,000,000 transactions) is measured
# by its companion bench/jet.sh, which makes its own files; how the first page and the peak memory
# grow with a native file (100,000 to 10,000,000 transactions, beside the CLI, one scan of TRANS and
# the file's size) by bench/scale.sh, over files made beforehand where there is room.
# Times are min / median of RUNS runs (default 5). Builds what it needs in build/dev; BENCH_FIGURES
# names another build's bench-report-figures to measure (a build from before a change); the SQL
# texts always come from this tree's.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
    echo "usage: bench/run.sh FILE [RUNS]" >&2
    exit 2
fi
file=$(realpath "$1")
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

command -v sqlite3 >/dev/null || { echo "bench/run.sh: sqlite3 is missing (tools/install-deps.sh)" >&2; exit 1; }
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build/dev --target bench-report-figures -j2 >/dev/null
sqlBench=build/dev/bin/bench-report-figures
bench=${BENCH_FIGURES:-$sqlBench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

# The values of KEY in a bench output file, one per line.
values() { awk -v key="$2" '$1 == key { print $2 + 0 }' "$1"; }
# "min / median" of numbers on stdin.
minmed() {
    sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                         printf "%.1f / %.1f", v[1], m }'
}
# Rates from times: COUNT / each time in ms, best and median.
rates() {
    awk -v n="$1" '{ print n / ($1 / 1000) }' | sort -gr |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                  printf "%.0f / %.0f", v[1], m }'
}
now_ns() { date +%s%N; }

printf '%-30s %-16s %-26s %-26s %s\n' "Figure" "Report" "Measured (best / median)" "Floor (best / median)" "Goal"
for report in detailed summary open-invoices; do
    "$sqlBench" "$file" "$report" sql >"$work/$report.sql"
    for ((i = 0; i < runs; i++)); do
        start=$(now_ns)
        sqlite3 -readonly -batch "$file" <"$work/$report.sql" >/dev/null
        echo "cli_ms $(( ($(now_ns) - start) / 1000 ))" | awk '{ printf "cli_ms %.3f\n", $2 / 1000 }'
    done >"$work/$report.cli"
    "$bench" "$file" "$report" first-page "$runs" >"$work/$report.first"
    printf '%-30s %-16s %-26s %-26s %s\n' "first page, ms" "$report" \
        "$(values "$work/$report.first" first_page_ms | minmed)" "$(values "$work/$report.cli" cli_ms | minmed)" \
        "<= 1.0x the CLI"
done

for report in detailed open-invoices; do
    "$bench" "$file" "$report" layout "$runs" >"$work/$report.layout"
    rows=$(values "$work/$report.layout" rows)
    printf '%-30s %-16s %-26s %-26s %s\n' "layout, rows/s" "$report" \
        "$(values "$work/$report.layout" layout_ms | rates "$rows")" \
        "$(values "$work/$report.layout" walk_ms | rates "$rows")" ">= 1,000,000 (detailed)"
done

"$bench" "$file" detailed pdf "$runs" >"$work/pdf"
pages=$(values "$work/pdf" pages)
printf '%-30s %-16s %-26s %-26s %s\n' "PDF, pages/s ($pages pages)" detailed \
    "$(values "$work/pdf" pdf_ms | rates "$pages")" "$(values "$work/pdf" blank_ms | rates "$pages")" ">= 1,000"
printf '%-30s %-16s %-26s\n' "PDF, KB/page" detailed \
    "$(values "$work/pdf" pdf_bytes | head -1 | awk -v n="$pages" '{ printf "%.1f", $1 / n / 1024 }')"

for report in detailed summary open-invoices; do
    "$bench" "$file" "$report" memory >"$work/$report.memory"
    read -r rows pages rowsBytes pagesBytes peak yvrBytes fileBytes < <(awk '{ v[$1] = $2 } END {
        print v["rows"], v["pages"], v["rows_bytes"], v["pages_bytes"], v["peak_bytes"], v["yvr_bytes"] + 0,
              v["pages_file_bytes"] + 0 }' "$work/$report.memory")
    printf '%-30s %-16s %-26s %-26s %s\n' "peak memory, bytes/row" "$report" \
        "$(awk -v p="$peak" -v r="$rows" 'BEGIN { printf "%.0f", p / (r > 0 ? r : 1) }')" \
        "$(awk -v b="$rowsBytes" -v r="$rows" 'BEGIN { printf "%.0f (rows alone)", b / (r > 0 ? r : 1) }')" \
        "<= 200"
    printf '%-30s %-16s %-26s\n' "held per page, bytes" "$report" \
        "$(awk -v b="$pagesBytes" -v f="$fileBytes" -v p="$pages" \
            'BEGIN { printf "%.0f (%.0f of it library and font pages)", b / (p > 0 ? p : 1), f / (p > 0 ? p : 1) }')"
    printf '%-30s %-16s %-26s\n' "saved report, bytes/page" "$report" \
        "$(awk -v b="$yvrBytes" -v p="$pages" 'BEGIN { printf "%.0f", b / (p > 0 ? p : 1) }')"
done
