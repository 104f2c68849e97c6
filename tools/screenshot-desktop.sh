#!/usr/bin/env bash
# Makes docs/main-window-dark.png and docs/main-window-weston.png: the program on a fresh demo
# billing file as the desktop shows it, once under X with openbox and the GTK theme Adwaita dark
# (Xvfb on DISPLAY_NUMBER, 71 unless given), once as a native Wayland client of a headless weston
# (the window draws its own dialog frame there), each grabbed with the window frame. The dates are today's.
set -euo pipefail
cd "$(dirname "$0")/.."
display=:${1:-71}
./tools/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target YVOreport yvo-demo-db
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp build/dev/bin/YVOreport "$work/"
build/dev/bin/yvo-demo-db "$work/YVO.mdb" >/dev/null
export LC_ALL=en_US.UTF-8

# X, openbox, a dark GTK theme.
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark "$work/YVOreport" &
pids+=($!)
sleep 4
DISPLAY=$display import -window root "$work/x.png"
# The window with its frame: openbox centres it on the 800x600 screen.
convert "$work/x.png" -crop 374x358+213+110 +repage docs/main-window-dark.png

# Wayland: weston's pixman renderer, so that its screenshooter has pixels to give. weston places a
# new window anywhere, so the desktop is one plain colour without a panel, and trimming it away
# leaves the window with its frame.
export XDG_RUNTIME_DIR=$work
printf '[shell]\nbackground-color=0xff404040\npanel-position=none\n' >"$work/weston.ini"
weston --backend=headless-backend.so --use-pixman --debug --socket=yvo-screenshot --idle-time=0 \
    --config="$work/weston.ini" --width=800 --height=600 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/yvo-screenshot" ] && break; sleep 0.1; done
WAYLAND_DISPLAY=yvo-screenshot QT_QPA_PLATFORM=wayland "$work/YVOreport" &
pids+=($!)
sleep 4
(cd "$work" && WAYLAND_DISPLAY=yvo-screenshot weston-screenshooter)
convert "$work"/wayland-screenshot-*.png -trim +repage docs/main-window-weston.png
echo "Wrote docs/main-window-dark.png and docs/main-window-weston.png"
