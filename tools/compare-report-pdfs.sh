#!/usr/bin/env bash
# Checks that a change leaves the report pages as they were. Export the three reports of a billing
# file (every category, the whole date range) with the build before the change and with the build
# after it, then compare: the text of every page in drawing order (pdftotext -raw; where two texts
# meet, a fraction of a point decides whether pdftotext puts a blank between them, so lines that
# differ only so are counted apart), the same text laid out (pdftotext -layout, for information:
# its columns move by a blank where a glyph moves by a fraction of a point), and a rendering of the
# first, second and last pages (pdftoppm, 100 dpi), pixel for pixel. A rendering that differs only
# by a grey level or so at a few pixels (anti-aliased edges blended over white paper rather than
# over a white fill) is reported as such; otherwise the pixels that differ by more than a quarter of
# the grey scale are counted, and a rendering with more than one in a hundred such pixels is a
# difference (glyph edges a fraction of a pixel apart are not: look at them with
# `compare -fuzz 25% A B diff.png` to be sure).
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
        pdftotext -raw "$out/$report.pdf" "$out/$report.raw.txt"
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
        if cmp -s "$before/$report.raw.txt" "$after/$report.raw.txt"; then
            echo "$report: text identical ($(grep -c $'\f' "$after/$report.raw.txt") pages)"
        elif cmp -s <(tr -d ' ' <"$before/$report.raw.txt") <(tr -d ' ' <"$after/$report.raw.txt"); then
            lines=$(diff "$before/$report.raw.txt" "$after/$report.raw.txt" | grep -c '^<' || true)
            echo "$report: text identical but for blanks on $lines lines (where two texts meet, pdftotext" \
                 "joins them or not by a fraction of a point)"
        else
            echo "$report: TEXT DIFFERS"
            { diff "$before/$report.raw.txt" "$after/$report.raw.txt" || true; } | head -10
            status=1
        fi
        if cmp -s "$before/$report.txt" "$after/$report.txt"; then
            echo "$report: laid-out text identical"
        else
            lines=$(diff <(tr -s ' ' <"$before/$report.txt") <(tr -s ' ' <"$after/$report.txt") | grep -c '^<' || true)
            if [ "$lines" = 0 ]; then
                echo "$report: laid-out text identical but for the blanks between columns"
            else
                echo "$report: laid-out text differs in the blanks between columns, and on $lines lines in" \
                     "how pdftotext arranges them"
            fi
        fi
        for image in "$before/$report"-page*.ppm; do
            name=$(basename "$image")
            if cmp -s "$image" "$after/$name"; then
                echo "$report: $name identical"
                continue
            fi
            pixels=$(compare -metric AE "$image" "$after/$name" null: 2>&1 || true)
            beyond=$(compare -metric AE -fuzz 1% "$image" "$after/$name" null: 2>&1 || true)
            far=$(compare -metric AE -fuzz 25% "$image" "$after/$name" null: 2>&1 || true)
            total=$(identify -format '%[fx:w*h]' "$image")
            if [ "$beyond" = 0 ]; then
                echo "$report: $name same but for $pixels pixels one grey level or so apart"
            elif [ "$((far * 100))" -le "$total" ]; then
                echo "$report: $name same but for $far of $total pixels (glyph edges) by more than a quarter grey"
            else
                echo "$report: $name DIFFERS at $far of $total pixels by more than a quarter grey"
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
