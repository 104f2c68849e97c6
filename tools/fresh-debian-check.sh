#!/usr/bin/env bash
# Proves the README's two commands on a bare Debian 12: makes a minimal bookworm tree with debootstrap
# (minbase, then git and ca-certificates), clones this repository's committed branch into it with
# ../shared beside, and runs ./test.sh there in a chroot, then ./run.sh long enough to see the main
# window come up: offscreen (it must stay up and print nothing fatal) and on a virtual X screen (the
# window "Corvessa Report Generator" must show, and no error box). Last it builds the Debian package
# there, installs it with apt and runs the installed tools and program.
#
#   sudo tools/fresh-debian-check.sh [--keep] [FOLDER]
#
# FOLDER (default /var/tmp/corvessa-fresh-debian) is made anew and removed at the end unless --keep.
# Downloaded packages are kept in $FRESH_DEBIAN_CACHE (default /var/cache/corvessa-fresh-debian), so
# a second run downloads little; the packages are still installed by the project's own scripts.
# The test data beside the clone come from $FRESH_DEBIAN_SHARED (default: ../shared beside this
# repository). The Debian mirror is the one this machine's apt sources name. Takes long: it builds
# and tests everything three times (normal, sanitizers, fuzz) from nothing.
set -euo pipefail

keep=0
if [ "${1:-}" = "--keep" ]; then
    keep=1
    shift
fi
root=$(realpath -m "${1:-/var/tmp/corvessa-fresh-debian}")
cache=${FRESH_DEBIAN_CACHE:-/var/cache/corvessa-fresh-debian}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
shared=$(realpath -m "${FRESH_DEBIAN_SHARED:-$repo/../shared}")
started=$(date +%s)

say() { echo "== [$(($(date +%s) - started)) s] $*"; }
fail() {
    echo "fresh-debian-check: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run it as root (debootstrap and chroot need it)"
[ -d "$shared/testdata" ] || fail "no test data in $shared (set FRESH_DEBIAN_SHARED)"
case "$root" in / | /usr | /var | /tmp | /home) fail "refusing to use $root" ;; esac
if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

# The Debian archive and its security archive that this machine's apt sources name.
archive() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v '^[[:space:]]*#' | grep -oE "(https?|file)://[^ ]+/$1/?( |\$)" | head -1 | tr -d ' ' || true
}
mirror=$(archive debian)
[ -n "$mirror" ] || fail "no Debian archive in this machine's apt sources"
security=$(archive debian-security)
security=${security:-${mirror%/}-security}

mounts=()
cleanup() {
    local status=$?
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
    if [ "$keep" -eq 0 ] && [ -d "$root" ]; then
        rm -rf --one-file-system "$root"
    fi
    echo "== fresh-debian-check: $([ "$status" -eq 0 ] && echo PASSED || echo "FAILED ($status)") after $(($(date +%s) - started)) s"
}
trap cleanup EXIT

mount_in() { # mount_in TARGET ARGS... (TARGET relative to the tree)
    local target="$root/$1"
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}

in_tree() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$1"
}

say "bare Debian 12 into $root from $mirror"
rm -rf --one-file-system "$root"
mkdir -p "$root" "$cache/debootstrap" "$cache/apt"
debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    fail "debootstrap failed; see $root.debootstrap.log"
rm -f "$root.debootstrap.log"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount_in proc -t proc proc
mount_in sys -t sysfs sysfs
mount_in dev --bind /dev
mount_in dev/pts -t devpts devpts -o newinstance,ptmxmode=0666
mount_in dev/shm -t tmpfs tmpfs
mount_in var/cache/apt/archives --bind "$cache/apt"

say "git and ca-certificates"
in_tree "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git ca-certificates >/dev/null"

branch=$(git -C "$repo" symbolic-ref --short -q HEAD || true)
say "clone of $repo (${branch:-detached} at $(git -C "$repo" rev-parse --short HEAD)), test data from $shared"
mkdir -p "$root/src"
git clone -q ${branch:+--branch "$branch"} "$repo" "$root/src/corvessa"
[ -n "$branch" ] || git -C "$root/src/corvessa" checkout -q "$(git -C "$repo" rev-parse HEAD)"
cp -a "$shared" "$root/src/shared"

say "./test.sh"
in_tree "cd /src/corvessa && ./test.sh" || fail "./test.sh failed"

say "./run.sh offscreen for 30 s"
status=0
in_tree "cd /src/corvessa && QT_QPA_PLATFORM=offscreen timeout 30 ./run.sh" >"$root/run.log" 2>&1 || status=$?
cat "$root/run.log"
[ "$status" -eq 124 ] || fail "./run.sh ended by itself (exit $status) instead of showing its window"
! grep -qiE 'fatal|error|abort|segmentation|could not' "$root/run.log" || fail "./run.sh printed an error"

say "./run.sh on a virtual X screen: the main window shows"
in_tree 'cd /src/corvessa && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c "
    ./run.sh & program=\$!
    window=\$(timeout 60 xdotool search --sync --onlyvisible --name \"^Corvessa Report Generator\$\" | head -1)
    sleep 2
    if xdotool search --onlyvisible --name \"^Yvoreport\$\" >/dev/null 2>&1; then window=; fi
    kill \$program; wait \$program 2>/dev/null
    [ -n \"\$window\" ]"' || fail "the main window did not show, or an error box did"

say "the Debian package: built, installed with apt, its tools and program run"
in_tree "cd /src/corvessa && cpack -G DEB --config build/dev/CPackConfig.cmake -B build/package >/dev/null &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./build/package/corvessa-report_*.deb >/dev/null &&
    yvo-demo-db /opt/corvessa-report/YVO.mdb &&
    yvo-export --db /opt/corvessa-report/YVO.mdb --report summary --from 2025-01-01 --to 2025-12-31 --pdf /tmp/summary.pdf &&
    test -s /tmp/summary.pdf && test -f /usr/share/man/man1/yvo-export.1.gz" ||
    fail "the package did not build, install or run"
status=0
in_tree "QT_QPA_PLATFORM=offscreen timeout 15 /opt/corvessa-report/YVOreport" || status=$?
[ "$status" -eq 124 ] || fail "the installed program ended by itself (exit $status)"

say "done"
