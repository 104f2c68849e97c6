#!/usr/bin/env bash
# PackageInstallTest.sh BUILD_DIR TESTDATA_DIR
# Builds the Debian package of BUILD_DIR with cpack, unpacks it into a temporary root with dpkg -x and
# checks what an installation gets: the program folder, the links to the tools, the dependencies,
# the desktop entry and AppStream metainfo (validated), the icons and manual pages; then runs the
# installed tools through their links: a demo billing file, and the Summary Report of it as PDF and
# as a saved report, which the desktop knows by its type and opens with the program.
set -euo pipefail
build=$1
testdata=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in $(ls "$work/out")"
deb=${debs[0]}
echo "package: $(basename "$deb")"

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6printsupport6 libsqlite3-0 libmdb3 fonts-liberation2 fonts-dejavu-core qt6-wayland; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/opt/corvessa-report
for file in YVOreport yvo-jet-reader yvo-export yvo-convert yvo-demo-db yvo-make-marble; do
    [ -x "$program/$file" ] || fail "no program $file in /opt/corvessa-report"
done
for tool in yvo-export yvo-convert yvo-demo-db yvo-make-marble; do
    link=$root/usr/bin/$tool
    [ -L "$link" ] || fail "/usr/bin/$tool is not a link"
    [ "$(readlink "$link")" = "../../opt/corvessa-report/$tool" ] || fail "/usr/bin/$tool links to $(readlink "$link")"
    [ "$("$link" --version)" = "$tool 1.0" ] || fail "$tool --version says $("$link" --version)"
    "$link" --help | grep -q "^Usage: $tool " || fail "$tool --help"
done
[ "$("$program/YVOreport" --version)" = "YVOreport 1.0" ] || fail "YVOreport --version"

id=com.corvessa.ReportGenerator
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry"
grep -qx "Exec=/opt/corvessa-report/YVOreport %f" "$root/usr/share/applications/$id.desktop" || fail "Exec line"
grep -qx "MimeType=application/x-corvessa-report;" "$root/usr/share/applications/$id.desktop" || fail "MimeType line"
[ -f "$root/usr/share/mime/packages/$id.xml" ] || fail "no MIME type of saved reports"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "AppStream metainfo"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "no ${size}x${size} icon"
done
for page in yvo-export yvo-convert yvo-demo-db; do
    gzip -t "$root/usr/share/man/man1/$page.1.gz" || fail "manual page $page"
done

# The installed tools at work, started through their links: the program folder is found through the
# link (the Access reader beside yvo-export), and a report comes out as PDF.
"$root/usr/bin/yvo-demo-db" "$work/YVO.mdb" >/dev/null
"$root/usr/bin/yvo-export" --db "$work/YVO.mdb" --report summary --from 2025-01-01 --to 2025-12-31 \
    --pdf "$work/summary.pdf"
[ "$(head -c 5 "$work/summary.pdf")" = "%PDF-" ] || fail "no PDF written"
pdftotext "$work/summary.pdf" - | grep -q "Summary Report" || fail "the PDF is not the Summary Report"

# Saved reports as the desktop sees them, with the package's MIME type and desktop entry taken in
# as the package's installation does (update-mime-database, update-desktop-database): a .yvr, and a
# saved report under another name too (its magic tells), is of the saved-report type, and opening
# one starts the program with it. The entry's Exec is pointed at the unpacked program.
"$root/usr/bin/yvo-export" --db "$work/YVO.mdb" --report summary --from 2025-01-01 --to 2025-12-31 \
    --yvr "$work/summary.yvr"
cp "$work/summary.yvr" "$work/summary-copy.bin"
if command -v update-mime-database >/dev/null && command -v gio >/dev/null && command -v xdg-mime >/dev/null; then
    share=$work/share
    mkdir -p "$share/mime/packages" "$share/applications"
    cp "$root/usr/share/mime/packages/$id.xml" "$share/mime/packages/"
    cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/"
    export XDG_DATA_DIRS=$share XDG_DATA_HOME=$work/home-share XDG_CONFIG_HOME=$work/config
    update-mime-database "$share/mime"
    sed "s|^Exec=/opt/corvessa-report/|Exec=$program/|" "$root/usr/share/applications/$id.desktop" \
        >"$share/applications/$id.desktop"
    command -v update-desktop-database >/dev/null && update-desktop-database "$share/applications"
    export XDG_CURRENT_DESKTOP=GNOME # xdg-mime asks gio, which reads the MIME database
    for file in summary.yvr summary-copy.bin; do
        type=$(xdg-mime query filetype "$work/$file")
        [ "$type" = "application/x-corvessa-report" ] || fail "xdg-mime says $file is $type"
    done
    [ "$(xdg-mime query default application/x-corvessa-report)" = "$id.desktop" ] ||
        fail "saved reports open with $(xdg-mime query default application/x-corvessa-report)"
    # gio open starts the program on the file and returns; the program is found by its command line.
    gio open "$work/summary.yvr" || fail "gio open"
    started=""
    for _ in $(seq 50); do
        for cmdline in /proc/[0-9]*/cmdline; do
            if [ "$(tr '\0' ' ' <"$cmdline" 2>/dev/null)" = "$program/YVOreport $work/summary.yvr " ]; then
                started=$(basename "$(dirname "$cmdline")")
            fi
        done
        [ -n "$started" ] && break
        sleep 0.1
    done
    [ -n "$started" ] || fail "gio open did not start the program on the saved report"
    kill "$started"
else
    echo "no update-mime-database, gio or xdg-mime: the saved reports' file type is not tried"
fi

access=$testdata/jet/nwind.mdb
if [ -f "$access" ]; then
    # An Access file that is no billing file: read by the reader process beside the real program,
    # so the error is about its tables, not about a reader that cannot be started.
    status=0
    "$root/usr/bin/yvo-export" --db "$access" --report summary --pdf "$work/no.pdf" 2>"$work/err" || status=$?
    cat "$work/err"
    [ "$status" -eq 1 ] || fail "yvo-export on an Access file that is no billing file: exit $status"
    ! grep -q "cannot be started" "$work/err" || fail "the installed yvo-export did not find its reader"
else
    echo "no $access: the Access reader is not tried"
fi
echo "package installs and runs"
