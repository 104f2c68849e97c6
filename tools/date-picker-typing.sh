#!/usr/bin/env bash
# Types dates into the real program's date pickers on a virtual X screen, as a user does with the
# mouse and the keyboard, and saves the main window as it then shows (default: date-picker.png in the
# current folder, or the file given):
#   - a click on the start date's month, then "1/1/2025" and Tab;
#   - Tab has put the focus on the end date's month: "3/31/2025" and Shift+Tab;
#   - Shift+Tab has selected the start date's year: "2024" and Tab;
#   - a click on the end date's month, then the impossible date "2/30/2025" and Tab.
# The window should show 1/1/2024 to 3/31/2025. Runs in en_US.
set -euo pipefail
if [ "${1:-}" = "--on-screen" ]; then
    out=$2
else
    out=$(realpath -m "${1:-date-picker.png}")
fi
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--on-screen" ]; then
    cmake --build --preset dev --target YVOreport yvo-demo-db >/dev/null
    exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" "$0" --on-screen "$out"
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

# The program reads YVO.mdb beside itself, so it runs from a folder of its own.
cp "$bin/YVOreport" "$work/"
"$bin/yvo-demo-db" "$work/YVO.mdb" >/dev/null
mkdir -m 700 "$work/runtime"
env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 TZ=UTC XDG_RUNTIME_DIR="$work/runtime" "$work/YVOreport" &
program=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Corvessa Report Generator$' | head -1)
sleep 1

# The month is the first part of an en_US date: a click 8 pixels into a picker's field lands on it.
click_month() {
    xdotool mousemove --window "$main" $(($1 + 8)) $(($2 + 10)) click 1
    sleep 0.2
}
type_keys() {
    xdotool type --delay 80 "$1"
    sleep 0.2
}

click_month 66 38 # DTPStart
type_keys "1/1/2025"
xdotool key Tab
type_keys "3/31/2025"
xdotool key shift+Tab
type_keys "2024"
xdotool key Tab
click_month 226 38 # DTPEnd
type_keys "2/30/2025"
xdotool key Tab
sleep 0.3

eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "Wrote $out"
