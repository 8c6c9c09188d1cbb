#!/bin/bash
# The program as a screen reader hears it: a display and a session bus of its
# own, the accessibility bus the session starts when asked, and a copy of the
# program whose diskutil and srm are stand-ins that change nothing, walked
# over AT-SPI by screen_reader_walk.py. Skips (77) where a piece is missing.
# Usage: screen-reader.sh <program> <share folder>
set -u
program=$1
share=$2
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
[ "${TV_SCREEN_READER_TEST:-}" = 1 ] || skip "runs only where asked (TV_SCREEN_READER_TEST=1): it takes about forty seconds"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "the accessibility bus (at-spi2-core) is not installed"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "pyatspi (python3-pyatspi) is not installed"
[ "$(id -u)" = 0 ] || skip "the program runs as root"

work=$(mktemp -d /var/tmp/tv-screen-reader.XXXXXX)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The copy: the stand-ins answer a listing with one volume and refuse the rest.
tree=$work/tree
mkdir -p "$tree/libexec/tarnwick-vantoly" "$tree/share" "$tree/var/lib/tarnwick-vantoly" "$work/run" "$work/home"
chmod 700 "$work/run"
cp "$program" "$tree/libexec/tarnwick-vantoly/tarnwick-vantoly"
ln -s "$share" "$tree/share/tarnwick-vantoly"
cp "$(dirname "$0")/../support/one-volume-diskutil.sh" "$tree/libexec/tarnwick-vantoly/diskutil"
printf '#!/bin/sh\nexit 1\n' > "$tree/libexec/tarnwick-vantoly/srm"
chmod 755 "$tree/libexec/tarnwick-vantoly/diskutil" "$tree/libexec/tarnwick-vantoly/srm"
# What the open panel picks for the erase list (never erased: srm refuses).
victims=$work/files
mkdir -p "$victims"
echo a > "$victims/a.txt"
echo b > "$victims/b.txt"

exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }

export DISPLAY=":$(head -1 "$work/display")" XDG_RUNTIME_DIR=$work/run HOME=$work/home
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# The session ends with the walk; the accessibility bus goes with it.
timeout 120 dbus-run-session -- /usr/bin/python3 "$here/screen_reader_walk.py" \
    "$tree/libexec/tarnwick-vantoly/tarnwick-vantoly" "$victims"
