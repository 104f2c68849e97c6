#!/usr/bin/env bash
# under-weston.sh COMMAND...
# Runs COMMAND as a native Wayland client of a headless weston of its own, then stops the compositor.
# The socket's name comes from YVO_WAYLAND_SOCKET, or is made from the process id. Where weston is
# not installed it says so and ends with 77, which the test reports as skipped.
set -u
if ! command -v weston >/dev/null; then
    echo "under-weston: weston is not installed"
    exit 77
fi
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
socket=${YVO_WAYLAND_SOCKET:-yvo-weston-$$}
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1280 --height=800 \
    >"$runtime/weston.log" 2>&1 &
compositor=$!
stop() {
    kill "$compositor" 2>/dev/null
    wait "$compositor" 2>/dev/null
    rm -rf "$runtime"
}
trap stop EXIT
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
    cat "$runtime/weston.log"
    echo "under-weston: weston did not start"
    exit 1
fi
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
