#!/usr/bin/env bash
# How the reports grow with the native billing file, each figure beside its floor measured in the
# same run, over files of growing size:
#
#   bench/scale.sh [RUNS] FILE...     (e.g. demo files of 100,000, 1,000,000 and 10,000,000
#                                       transactions, made with yvo-demo-db somewhere with room)
#
# For each file and each report's command, with every category ticked and the whole date range, in a
# process of its own as a user's first command (bench-report-figures FILE REPORT first-page 1):
#   first page      the process's whole wall time: start-up, the file read into its private
#                   snapshot, the command's queries and its first page; against the sqlite3 CLI
#                   running the same SQL texts on the file (bench/run.sh's floor)
#   one scan        (Summary) against one scan of TRANS with the date filter in the CLI:
#                   SELECT SUM(...), SUM(...) FROM TRANS WHERE DATE BETWEEN ...
#   peak memory     the process's peak resident size (GNU time), against the file's size
# and from each file to the next, how much the time (and the CLI's beside it) and the peak grew,
# beside how much the file grew: no faster than the file when they grew at most as much.
# Times are min / median of RUNS runs (default 3). Builds what it needs in build/dev.
set -euo pipefail

runs=3
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    runs=$1
    shift
fi
if [ $# -lt 1 ]; then
    echo "usage: bench/scale.sh [RUNS] FILE..." >&2
    exit 2
fi
files=()
for f in "$@"; do
    [ -f "$f" ] || { echo "bench/scale.sh: no file $f" >&2; exit 2; }
    files+=("$(realpath "$f")")
done
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

for tool in sqlite3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench/scale.sh: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build/dev --target bench-report-figures -j2 >/dev/null
bench=build/dev/bin/bench-report-figures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

# "min / median" of numbers on stdin.
minmed() {
    sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                         printf "%.0f / %.0f", v[1], m }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now_ns() { date +%s%N; }
# Milliseconds COMMAND... takes, its output dropped.
timed() {
    local start
    start=$(now_ns)
    "$@" >/dev/null
    echo $(( ($(now_ns) - start) / 1000000 ))
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %-9s %-14s %-22s %-26s %-12s %s\n' "Figure" "File MB" "Report" "Measured (min / med)" \
    "Floor (min / med)" "Ratio (med)" "Goal"
declare -A lastSize lastMs lastCli lastPeak
for file in "${files[@]}"; do
    size=$(stat -c %s "$file")
    mbytes=$(awk -v s="$size" 'BEGIN { printf "%.0f", s / 1048576 }')
    # One scan of TRANS with the command's date filter, the Summary's floor.
    "$bench" "$file" summary sql >"$work/summary.sql"
    range=$(grep -o -m1 'between [0-9.]* and [0-9.]*' "$work/summary.sql")
    echo "SELECT SUM([Total Amount Due]), SUM([Amount Paid]) FROM TRANS WHERE DATE $range;" >"$work/scan.sql"
    for report in detailed summary open-invoices; do
        "$bench" "$file" "$report" sql >"$work/$report.sql"
        : >"$work/cli.ms"
        : >"$work/scan.ms"
        : >"$work/ours.ms"
        : >"$work/ours.peak"
        for ((i = 0; i < runs; i++)); do
            timed sqlite3 -readonly -batch "$file" <"$work/$report.sql" >>"$work/cli.ms"
            [ "$report" != summary ] || timed sqlite3 -readonly -batch "$file" <"$work/scan.sql" >>"$work/scan.ms"
            start=$(now_ns)
            /usr/bin/time -f "%M" -o "$work/peak" "$bench" "$file" "$report" first-page 1 >/dev/null
            echo $(( ($(now_ns) - start) / 1000000 )) >>"$work/ours.ms"
            cat "$work/peak" >>"$work/ours.peak"
        done
        ours=$(median <"$work/ours.ms")
        cli=$(median <"$work/cli.ms")
        peakKb=$(median <"$work/ours.peak")
        printf '%-22s %-9s %-14s %-22s %-26s %-12s %s\n' "first page, ms" "$mbytes" "$report" \
            "$(minmed <"$work/ours.ms")" "$(minmed <"$work/cli.ms") CLI" \
            "$(awk -v a="$ours" -v b="$cli" 'BEGIN { printf "%.2fx", a / b }')" "<= 1.0x the CLI"
        if [ "$report" = summary ]; then
            scan=$(median <"$work/scan.ms")
            printf '%-22s %-9s %-14s %-22s %-26s %-12s %s\n' "first page, ms" "$mbytes" "$report" \
                "$(minmed <"$work/ours.ms")" "$(minmed <"$work/scan.ms") one scan" \
                "$(awk -v a="$ours" -v b="$scan" 'BEGIN { printf "%.2fx", a / b }')" "<= 2x one scan"
        fi
        printf '%-22s %-9s %-14s %-22s %-26s %-12s %s\n' "peak memory, MB" "$mbytes" "$report" \
            "$(awk -v k="$peakKb" 'BEGIN { printf "%.0f", k / 1024 }')" "$mbytes file" \
            "$(awk -v k="$peakKb" -v s="$size" 'BEGIN { printf "%.2fx", k * 1024 / s }')" "<= 1.25x the file"
        if [ -n "${lastSize[$report]:-}" ]; then
            printf '%-22s %-9s %-14s %-22s %-26s %-12s %s\n' "growth from last file" "$mbytes" "$report" \
                "$(awk -v a="$ours" -v b="${lastMs[$report]}" -v p="$peakKb" -v q="${lastPeak[$report]}" \
                    'BEGIN { printf "time %.1fx, peak %.1fx", a / b, p / q }')" \
                "$(awk -v a="$size" -v b="${lastSize[$report]}" -v c="$cli" -v d="${lastCli[$report]}" \
                    'BEGIN { printf "file %.1fx (CLI %.1fx)", a / b, c / d }')" "" "<= the file's"
        fi
        lastSize[$report]=$size
        lastMs[$report]=$ours
        lastCli[$report]=$cli
        lastPeak[$report]=$peakKb
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
