#!/usr/bin/env bash
# Renders the application icon packaging/icons/com.corvessa.ReportGenerator.svg into the PNG sizes
# of the hicolor theme (packaging/icons/NxN/), which are committed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
icons=packaging/icons
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$icons/com.corvessa.ReportGenerator.svg" \
        -o "$icons/${size}x${size}/com.corvessa.ReportGenerator.png"
done
echo "Wrote $icons/{16,22,24,32,48,64,128,256}x*/com.corvessa.ReportGenerator.png"
