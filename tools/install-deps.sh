#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the program, the tests, the benchmarks, the package
# and the screenshots need, when any is missing. One package a line, with what it is for.
set -euo pipefail

packages=(
    build-essential       # compilers, make, dpkg-dev (dpkg-shlibdeps for the .deb)
    cmake
    ninja-build
    pkg-config
    git
    file                  # cpack's Debian generator finds the programs to examine with it
    qt6-base-dev          # Qt Core, Gui, Widgets, PrintSupport, Test
    libgl-dev             # OpenGL headers that Qt Gui's CMake files ask for
    libsqlite3-dev        # native billing files
    libxlsxwriter-dev     # XLSX export
    sqlite3               # the sqlite3 CLI: the query floor in bench/run.sh
    mdbtools              # mdb-export and mdb-tables, which the Access reader's tests compare with
    mdbtools-dev          # libmdb, the Access/Jet reader
    libgtest-dev          # tests
    libbenchmark-dev      # benchmarks (Google Benchmark)
    clang                 # the fuzz targets
    libclang-rt-14-dev    # libFuzzer and clang's sanitizer run-time
    clang-tidy            # the static checks of ./test.sh (tools/clang-tidy.sh, .clang-tidy)
    llvm                  # llvm-symbolizer: source lines in fuzz findings' stacks
    fonts-liberation2     # Arial-compatible face of the reports
    fonts-dejavu-core     # MS Sans Serif stand-in of the main window
    fonts-noto-core       # other scripts in regional formats (Devanagari, Myanmar, Tibetan, ...)
    fonts-noto-cjk        # CJK and Hangul in regional formats
    poppler-utils         # pdftotext / pdftoppm in report tests and screenshots
    python3               # reading exported CSV and XLSX files back in tests
    python3-openpyxl
    libreoffice-calc-nogui # opening exported XLSX files in tests (soffice --convert-to csv)
    desktop-file-utils    # desktop-file-validate, run by the package's test
    appstream             # appstreamcli, which checks the AppStream metainfo in the package's test
    librsvg2-bin          # rsvg-convert: the application icon's PNG sizes (tools/render-icon.sh)
    xvfb                  # screenshots of the running program
    xauth
    xdotool               # clicks and typing in tools/screenshot-program.sh
    imagemagick           # screen grabs in tools/screenshot-program.sh
    cups                  # a real print queue for the print tests (tools/start-print-queue.sh)
    printer-driver-cups-pdf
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
