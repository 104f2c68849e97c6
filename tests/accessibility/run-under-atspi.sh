#!/usr/bin/env bash
# run-under-atspi.sh YVOREPORT YVO_DEMO_DB SCRIPT
# The real program as a screen reader meets it: a copy of the program beside a demo billing file,
# a D-Bus session with the accessibility bus (at-spi2-core), and the program a native Wayland client
# of a headless weston; SCRIPT (Python, pyatspi) starts it and reads it through AT-SPI. Ends with 77
# (skipped) where a part is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1
demo=$2
script=$3
python=/usr/bin/python3 # the system's, which has the pyatspi bindings
launcher=/usr/libexec/at-spi-bus-launcher
for needed in dbus-run-session "$launcher" "$python"; do
    command -v "$needed" >/dev/null || { echo "run-under-atspi: no $needed"; exit 77; }
done
"$python" -c "import pyatspi" 2>/dev/null || { echo "run-under-atspi: no python3-pyatspi"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/YVOreport"
"$demo" "$work/YVO.mdb" >/dev/null || exit 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
dbus-run-session -- bash -c '
    "$1" --launch-immediately &
    launcher=$!
    trap "kill $launcher 2>/dev/null" EXIT
    bash "$2/../wayland/under-weston.sh" "$3" "$4" "$5"
' run "$launcher" "$here" "$python" "$script" "$work/YVOreport"
