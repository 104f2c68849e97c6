#!/usr/bin/env bash
# x11-dialog-frame.sh YVOREPORT YVO_DEMO_DB
# Starts a copy of the program beside a demo billing file on a display of its own (Xvfb), once
# without a window manager and once under openbox, and reads what the main window asks of the window
# manager (xprop): Motif hints with no function or box to minimise or maximise, and a minimum size
# equal to its maximum. Under openbox, which draws its buttons whatever the hints say, the window's
# allowed actions must not include maximising. Ends with 77 (skipped) where a part is missing.
set -u
program=$1
demo=$2
for needed in Xvfb xprop xdotool openbox; do
    command -v "$needed" >/dev/null || { echo "x11-dialog-frame: no $needed"; exit 77; }
done
work=$(mktemp -d)
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
cp "$program" "$work/YVOreport"
"$demo" "$work/YVO.mdb" >/dev/null || exit 1
export XDG_RUNTIME_DIR=$work

# A display of its own: Xvfb picks a free number and writes it to the descriptor.
exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")

failures=0
fail() { echo "FAIL ($1): $2"; failures=$((failures + 1)); }

# check NAME: starts the program, reads its window's properties, closes it.
check() {
    local name=$1
    QT_QPA_PLATFORM=xcb "$work/YVOreport" >"$work/$name.log" 2>&1 &
    local app=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Corvessa Report Generator$' | head -n1)
    if [ -z "$window" ]; then
        fail "$name" "the main window did not appear"; cat "$work/$name.log"
        kill "$app" 2>/dev/null; return
    fi
    sleep 0.5 # the window manager's answer to the new window
    local motif size actions
    motif=$(xprop -id "$window" -notype _MOTIF_WM_HINTS | sed 's/.*= //')
    size=$(xprop -id "$window" WM_NORMAL_HINTS)
    actions=$(xprop -id "$window" -notype _NET_WM_ALLOWED_ACTIONS)
    echo "$name: motif hints $motif"
    # flags, functions, decorations: functions 8 = minimise, 16 = maximise; decorations 32 and 64.
    IFS=', ' read -r flags functions decorations _ <<<"$motif"
    (( (flags & 3) == 3 )) || fail "$name" "no Motif functions and decorations: $motif"
    (( (functions & 1) == 0 && (functions & 24) == 0 )) || fail "$name" "functions offer minimise or maximise: $motif"
    (( (decorations & 1) == 0 && (decorations & 96) == 0 )) || fail "$name" "decorations show minimise or maximise: $motif"
    (( (functions & 32) != 0 )) || fail "$name" "no close function: $motif"
    local min max
    min=$(sed -n 's/.*minimum size: \(.*\)/\1/p' <<<"$size")
    max=$(sed -n 's/.*maximum size: \(.*\)/\1/p' <<<"$size")
    [ -n "$min" ] && [ "$min" = "$max" ] || fail "$name" "not a fixed size: $size"
    if [ "$name" = openbox ]; then
        grep -q _NET_WM_ACTION_MAXIMIZE <<<"$actions" && fail "$name" "the window manager offers maximising: $actions"
        grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "$name" "the window manager offers no close: $actions"
    fi
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
}

check bare
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
check openbox
[ "$failures" -eq 0 ] && echo "x11-dialog-frame: passed"
exit $(( failures > 0 ))
