#!/usr/bin/env bash
# Runs the real program on a virtual X screen of 1280x1024 and follows a figure to its transactions
# from the keyboard, saving what the screen shows at each step (scaled to 75 % in 256 colours):
#   docs/drill-summary.png        the Summary report of the first quarter of 2025, its first
#                                 category's row focused (Tab in the page view)
#   docs/drill-detailed.png       Enter on it: the Detailed report of that category alone, in a
#                                 preview window of its own, a client's row focused
#   docs/drill-transactions.png   Enter on it: that client's transactions in the category and dates
# Each preview is then closed with Escape, the last first, and the program with its Close button.
#
#   tools/screenshot-drill-down.sh [DISPLAY_NUMBER]   (default: the first free one)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-screen" ]; then
    cmake --build --preset dev --target YVOreport yvo-demo-db
    server=(-a)
    [ -n "${1:-}" ] && server=(-n "$1")
    exec xvfb-run "${server[@]}" -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --on-screen
fi

bin=build/dev/bin
work=$(mktemp -d)
program=""
cleanup() {
    if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
        kill "$program"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "screenshot-drill-down: $*" >&2
    exit 1
}

previews() {
    xdotool search --onlyvisible --name '^Print Preview$' 2>/dev/null | sort || true
}

# Waits until count preview windows are open and prints the newest (the one not in $2).
wait_previews() {
    for _ in $(seq 100); do
        local open
        open=$(previews)
        if [ "$(printf '%s\n' "$open" | grep -c .)" -eq "$1" ]; then
            comm -13 <(printf '%s\n' "$2") <(printf '%s\n' "$open") | head -1
            return 0
        fi
        sleep 0.2
    done
    fail "$1 preview windows did not open"
}

no_error_box() {
    if xdotool search --onlyvisible --name '^Yvoreport$' >/dev/null 2>&1; then
        fail "an error box is open"
    fi
}

# In a preview: a click on the grey beside the page gives the page view the focus; Tab steps to a
# link, as many times as asked.
focus_link() {
    xdotool windowfocus --sync "$1"
    xdotool mousemove --window "$1" 1240 600 click 1
    for _ in $(seq "$2"); do
        xdotool key Tab
        sleep 0.2
    done
    sleep 0.5
}

cp "$bin/YVOreport" "$work/"
"$bin/yvo-demo-db" "$work/YVO.mdb" >/dev/null
mkdir -m 700 "$work/runtime"
env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TZ=UTC XDG_RUNTIME_DIR="$work/runtime" "$work/YVOreport" &
program=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Corvessa Report Generator$' | head -1) ||
    fail "no main window"
sleep 1
for picker in "66 1/1/2025" "226 3/31/2025"; do # DTPStart, DTPEnd
    set -- $picker
    xdotool mousemove --window "$main" $(($1 + 6)) 48 click --repeat 2 --delay 100 1
    sleep 0.2
    xdotool type --delay 50 "$2"
    xdotool key Tab
done
sleep 0.3

xdotool mousemove --window "$main" 80 238 click 1 # SummaryReportRzBitBtn
summary=$(wait_previews 1 "")
sleep 2
no_error_box
focus_link "$summary" 1
import -window root -resize 75% "PNG8:docs/drill-summary.png"

xdotool key Return
detailed=$(wait_previews 2 "$summary")
sleep 2
no_error_box
focus_link "$detailed" 2
import -window root -resize 75% "PNG8:docs/drill-detailed.png"

xdotool key Return
transactions=$(wait_previews 3 "$(printf '%s\n%s\n' "$summary" "$detailed" | sort)")
sleep 2
no_error_box
import -window root -resize 75% "PNG8:docs/drill-transactions.png"

for window in "$transactions" "$detailed" "$summary"; do
    xdotool windowfocus --sync "$window" key Escape
    sleep 0.5
done
[ -z "$(previews)" ] || fail "a preview did not close"
xdotool mousemove --window "$main" 77 315 click 1 # CloseRzBitBtn
for _ in $(seq 50); do
    if ! kill -0 "$program" 2>/dev/null; then
        wait "$program" || fail "the program ended with an error"
        program=""
        echo "Wrote docs/drill-{summary,detailed,transactions}.png"
        exit 0
    fi
    sleep 0.1
done
fail "the program did not end when its Close button was clicked"
