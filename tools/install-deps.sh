#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev libgl-dev              # Qt Widgets, PrintSupport
    libsqlite3-dev                      # native billing files
    libxlsxwriter-dev                   # XLSX export
    mdbtools mdbtools-dev               # Access/Jet files (libmdb) and mdb-export for the tests
    libgtest-dev                        # tests
    clang libclang-rt-14-dev            # the fuzz targets
    llvm                                # llvm-symbolizer: source lines in fuzz findings' stacks
    fonts-liberation2 fonts-dejavu-core # Arial- and MS Sans Serif-compatible faces
    fonts-noto-core fonts-noto-cjk      # other scripts in regional formats (Devanagari, CJK, Hangul)
    poppler-utils                       # pdftotext / pdftoppm in report tests and screenshots
    python3 python3-openpyxl            # reading exported CSV and XLSX files back in tests
    libreoffice-calc-nogui              # opening exported XLSX files in tests (soffice --convert-to csv)
    xvfb xauth                          # screenshots of the running program
    xdotool imagemagick                 # clicks, typing and screen grabs in tools/screenshot-program.sh
    cups printer-driver-cups-pdf        # a real print queue for the print tests (tools/start-print-queue.sh)
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
