#!/usr/bin/env bash
# Checks that a change leaves the report pages as they were. Export the three reports of a billing
# file (every category, the whole date range) with the build before the change and with the build
# after it, then compare: the text of every page (pdftotext -layout) and a rendering of the first,
# second and last pages (pdftoppm, 100 dpi), pixel for pixel. A rendering that differs only by a
# grey level or so at a few pixels (anti-aliased edges blended over white paper rather than over a
# white fill) is reported as such; anything more is a difference.
#
#   tools/compare-report-pdfs.sh export FILE OUTDIR [YVO_EXPORT]   (default build/dev/bin/yvo-export)
#   tools/compare-report-pdfs.sh compare DIR_BEFORE DIR_AFTER
set -euo pipefail

reports=(detailed summary open-invoices)

case "${1:-}" in
export)
    [ $# -ge 3 ] || { echo "usage: $0 export FILE OUTDIR [YVO_EXPORT]" >&2; exit 2; }
    file=$2 out=$3 exporter=${4:-$(dirname "$0")/../build/dev/bin/yvo-export}
    mkdir -p "$out"
    for report in "${reports[@]}"; do
        "$exporter" --db "$file" --report "$report" --from 1900-01-01 --to 2100-12-31 --pdf "$out/$report.pdf"
        pdftotext -layout "$out/$report.pdf" "$out/$report.txt"
        last=$(pdfinfo "$out/$report.pdf" | awk '/^Pages:/ { print $2 }')
        for page in 1 2 "$last"; do
            [ "$page" -le "$last" ] || continue
            pdftoppm -r 100 -f "$page" -l "$page" -singlefile "$out/$report.pdf" "$out/$report-page$page"
        done
    done
    ;;
compare)
    [ $# -eq 3 ] || { echo "usage: $0 compare DIR_BEFORE DIR_AFTER" >&2; exit 2; }
    before=$2 after=$3 status=0
    for report in "${reports[@]}"; do
        if cmp -s "$before/$report.txt" "$after/$report.txt"; then
            echo "$report: text identical ($(grep -c $'\f' "$after/$report.txt") pages)"
        else
            echo "$report: TEXT DIFFERS"
            diff "$before/$report.txt" "$after/$report.txt" | head -10
            status=1
        fi
        for image in "$before/$report"-page*.ppm; do
            name=$(basename "$image")
            if cmp -s "$image" "$after/$name"; then
                echo "$report: $name identical"
                continue
            fi
            pixels=$(compare -metric AE "$image" "$after/$name" null: 2>&1 || true)
            beyond=$(compare -metric AE -fuzz 1% "$image" "$after/$name" null: 2>&1 || true)
            if [ "$beyond" = 0 ]; then
                echo "$report: $name same but for $pixels pixels one grey level or so apart"
            else
                echo "$report: $name DIFFERS at $beyond pixels"
                status=1
            fi
        done
    done
    exit $status
    ;;
*)
    echo "usage: $0 export FILE OUTDIR [YVO_EXPORT] | compare DIR_BEFORE DIR_AFTER" >&2
    exit 2
    ;;
esac
