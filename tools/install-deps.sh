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
    zlib1g-dev            # inflating saved reports' page records; deflating ODS files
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
    mupdf-tools           # mutool: a second reader of the PDF's text in report tests
    default-jre-headless  # runs Apache PDFBox Preflight, the PDF/A validator of report tests
    libpdfbox2-java       # Apache PDFBox with Preflight
    libactivation-java    # on Preflight's class path
    libjaxb-api-java      # on Preflight's class path
    time                  # GNU time: peak memory of yvo-export in the hostile-input tests and benchmarks
    python3               # reading exported CSV and XLSX files back in tests
    python3-openpyxl
    liblcms2-2            # Little CMS: the colours of the archived PDFs' sRGB profile, checked in tests
    libreoffice-calc-nogui # opening exported XLSX files in tests (soffice --convert-to csv)
    python3-uno           # sorting, filtering and recalculating exported sheets in LibreOffice in tests
    desktop-file-utils    # desktop-file-validate, run by the package's test
    appstream             # appstreamcli, which checks the AppStream metainfo in the package's test
    librsvg2-bin          # rsvg-convert: the application icon's PNG sizes (tools/render-icon.sh)
    xvfb                  # screenshots of the running program, and the X frame test (tests/desktop)
    xauth
    x11-utils             # xprop: what the main window asks of the window manager, in that test
    xdotool               # clicks and typing in tools/screenshot-program.sh
    imagemagick           # screen grabs in tools/screenshot-program.sh
    cups                  # a real print queue for the print tests (tools/start-print-queue.sh)
    printer-driver-cups-pdf
    qt6-wayland           # Qt's Wayland platform: the program on GNOME and KDE sessions, and its test
    weston                # a headless Wayland compositor for that test (tests/wayland)
    shared-mime-info      # update-mime-database: the saved reports' file type in the package's test
    libglib2.0-bin        # gio: opening a saved report as the desktop does, in the package's test
    xdg-utils             # xdg-mime: what the desktop takes a saved report for, in the package's test
    dbus                  # dbus-run-session: a session bus for the accessibility test
    at-spi2-core          # the AT-SPI bus that screen readers use (tests/accessibility)
    python3-pyatspi       # reading the program over AT-SPI in that test
    qt6-gtk-platformtheme # the GTK theme (Adwaita dark) in tools/screenshot-desktop.sh
    openbox               # the window manager of that script's X picture and of the X frame test
    locales               # en_US, de_DE, fr_FR and ar_EG, the locales the spreadsheet tests read files in
)
# The locales the spreadsheet tests run the tool and LibreOffice in (glibc has no others built).
test_locales=(en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8 ar_EG.UTF-8)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
missing_locales=()
for name in "${test_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${name/UTF-8/utf8}" || missing_locales+=("$name")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_locales[@]} -ne 0 ]; then
    echo "Generating locales: ${missing_locales[*]}"
    for name in "${missing_locales[@]}"; do
        $sudo sed -i "s/^# *\(${name} UTF-8\)/\1/" /etc/locale.gen
        grep -q "^${name} UTF-8" /etc/locale.gen || echo "${name} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen
fi

