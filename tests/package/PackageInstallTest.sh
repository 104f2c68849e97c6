#!/usr/bin/env bash
# PackageInstallTest.sh BUILD_DIR TESTDATA_DIR
# Builds the Debian package of BUILD_DIR with cpack, unpacks it into a temporary root with dpkg -x and
# checks what an installation gets: the program folder, the links to the tools, the dependencies,
# the desktop entry and AppStream metainfo (validated), the icons and manual pages; then runs the
# installed tools through their links: a demo billing file, and the Summary Report of it as PDF.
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
for needed in libqt6widgets6 libqt6printsupport6 libsqlite3-0 libmdb3 fonts-liberation2 fonts-dejavu-core; do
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
grep -qx "Exec=/opt/corvessa-report/YVOreport" "$root/usr/share/applications/$id.desktop" || fail "Exec line"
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
