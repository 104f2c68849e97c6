#!/usr/bin/env bash
# Runs the real program on a virtual X screen of 1280x1024 (display :71 unless DISPLAY_NUMBER says
# another) and shows a report going stale: the Detailed Report of the first quarter of 2025 on a demo
# billing file, then another process (the sqlite3 shell, as the billing program would) books a new
# transaction into the file while the preview is open, then F5 makes the report again in the same
# window. Saves what the screen shows:
#   docs/preview-stale.png        the preview with the bar saying the billing file has changed
#   $OUT/preview-fresh.png         before the change, and after F5 (OUT: a temporary folder unless set)
#   $OUT/preview-again.png
# Fails when a window does not come, an error box shows, the bar does not come or does not go.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-screen" ]; then
    cmake --build --preset dev --target YVOreport yvo-demo-db
    exec xvfb-run -n "${DISPLAY_NUMBER:-71}" -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --on-screen
fi

bin=build/dev/bin
work=$(mktemp -d)
out=${OUT:-$work}
program=""
cleanup() {
    if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
        kill "$program"
    fi
    rm -rf "$work/runtime"
}
trap cleanup EXIT

fail() {
    echo "screenshot-stale: $*" >&2
    import -window root "$out/failed.png" || true
    exit 1
}

window_named() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1 || fail "no window \"$1\""
}

no_error_box() {
    if xdotool search --onlyvisible --name '^Yvoreport$' >/dev/null 2>&1; then
        fail "an error box is open"
    fi
}

click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
}

type_date() {
    xdotool mousemove --window "$main" $(($1 + 6)) $(($2 + 10)) click --repeat 2 --delay 100 1
    sleep 0.2
    xdotool type --delay 50 "$3"
    xdotool key Tab
}

# Whether the bar shows: it is pale yellow (255, 255, 225) right above the pages, where the page
# view is grey otherwise; x, y is a point of the bar clear of its text and button.
BAR_X=${BAR_X:-1000}
BAR_Y=${BAR_Y:-62}
bar_shown() {
    local pixel
    pixel=$(import -window root png:- | convert - -crop 1x1+"$1"+"$2" txt:- | tail -1)
    [[ "$pixel" == *"#FFFFE1"* ]]
}

cp "$bin/YVOreport" "$work/"
"$bin/yvo-demo-db" "$work/YVO.mdb" >/dev/null
mkdir -m 700 "$work/runtime"
env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TZ=UTC XDG_RUNTIME_DIR="$work/runtime" "$work/YVOreport" &
program=$!
main=$(window_named "Corvessa Report Generator")
sleep 1
no_error_box
type_date 66 38 "1/1/2025"   # DTPStart
type_date 226 38 "3/31/2025" # DTPEnd
sleep 0.3
click 80 202 # DetailedReportRzBitBtn
preview=$(window_named "Print Preview")
sleep 2
no_error_box
import -window root -resize 75% "PNG8:$out/preview-fresh.png"
bar_shown "$BAR_X" "$BAR_Y" && fail "a bar shows before the file changed"

# Another process books a paid invoice of 5,000 for Consulting Fees into the first quarter.
sqlite3 "$work/YVO.mdb" \
    "INSERT INTO TRANS SELECT max(TransID) + 1, (SELECT min(ClientID) FROM CLIENTS),
            (SELECT ProductCode FROM INEXTB WHERE DESCRIPTION = 'Consulting Fees'), 45700, 5000, 5000
     FROM TRANS;"
for _ in $(seq 30); do
    bar_shown "$BAR_X" "$BAR_Y" && break
    sleep 0.1
done
bar_shown "$BAR_X" "$BAR_Y" || fail "no bar after the file changed"
sleep 0.3
import -window root -resize 75% "PNG8:docs/preview-stale.png"

xdotool windowfocus --sync "$preview" key F5
sleep 2
no_error_box
bar_shown "$BAR_X" "$BAR_Y" && fail "the bar stayed after F5"
[ "$(xdotool search --onlyvisible --name '^Print Preview$' | wc -l)" -eq 1 ] || fail "F5 opened another window"
import -window root -resize 75% "PNG8:$out/preview-again.png"

xdotool windowfocus --sync "$preview" key Escape
sleep 0.5
click 77 315 # CloseRzBitBtn
for _ in $(seq 50); do
    if ! kill -0 "$program" 2>/dev/null; then
        wait "$program" || fail "the program ended with an error"
        program=""
        echo "Wrote docs/preview-stale.png, $out/preview-fresh.png and $out/preview-again.png"
        exit 0
    fi
    sleep 0.1
done
fail "the program did not end when its Close button was clicked"
