#!/usr/bin/env bash
# What the run command builds and installs: the product alone (no test, no
# benchmark), as a Debian package under /usr that depends on the runtime
# packages of scripts/packages.txt and holds the polkit action naming the
# installed main program, the menu entry and its icon, the copyright, the
# changelog and the launcher's manual page; whose maintainer scripts keep the
# history on a removal, take it on a purge and make it root's alone; that
# lintian passes with no error or warning; and that two builds of one commit
# give the same bytes.
#
#   package.sh <source dir> <build dir> <package.deb>
set -uo pipefail
src=$1 build=$2 deb=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Checks read a variable through a here-string: under pipefail, grep -q leaving
# a long pipe early would fail the check.

# Setup for a user without sudo (a Debian installed with a root password):
# it says what to run as root and ends non-zero. Tried as nobody, with a
# package list naming one missing package.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  dir=$(mktemp -d)
  cp "$src/scripts/setup" "$dir/setup"
  printf 'coreutils\ntv-not-a-package\n' >"$dir/packages.txt"
  chmod -R a+rX "$dir"
  # Where sudo is there, nobody may not use it: the same sentence follows.
  said=$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash "$dir/setup" </dev/null 2>&1)
  status=$?
  rm -rf "$dir"
  [ "$status" -ne 0 ] || fail "setup without sudo ended with status $status"
  grep -q 'as root (su -), run: apt-get install tv-not-a-package' <<<"$said" ||
    fail "setup without sudo did not say what to run: $said"
fi

if [ -f "$build/build.ninja" ] && command -v ninja >/dev/null 2>&1; then
  # Every command the package needs, from nothing.
  commands=$(ninja -C "$build" -t commands deb)
  grep -q 'brisklaunch' <<<"$commands" || fail "the package does not build brisklaunch"
  stray=$(echo "$commands" | grep -oE '(tests|bench)/[^ ]*\.(cpp|c)\.o' | head -3)
  [ -z "$stray" ] || fail "the package builds tests or benchmarks: $stray"
else
  echo "no Ninja build in $build: what the package builds is not checked"
fi

if [ ! -f "$deb" ]; then
  echo "SKIP: no package at '$deb' (scripts/run and CI build it: cmake --build build --target deb)"
  exit $((failures > 0 ? 1 : 77))
fi

# The run command against what dpkg holds, with setup, the build, dpkg,
# apt-get and the launcher stood in for: it installs whenever the version or
# the build differs and says which (a downgrade as such), says nothing on a
# start with nothing to do, and without a display says one is needed.
run_tree=$(mktemp -d)
mkdir -p "$run_tree/scripts" "$run_tree/build/package" "$run_tree/bin"
cp "$src/scripts/run" "$run_tree/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$run_tree/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$run_tree/scripts/build"
touch "$run_tree/build/build.ninja"
echo "$deb" >"$run_tree/build/deb-file.txt"
printf '#!/bin/sh\necho "ninja: no work to do."\n' >"$run_tree/bin/ninja"
# dpkg-query: the version in $HELD, or nothing installed.
cat >"$run_tree/bin/dpkg-query" <<'STUB'
#!/bin/sh
[ -n "$HELD" ] || exit 1
case "$*" in *Status*) echo installed ;; *) echo "$HELD" ;; esac
STUB
printf '#!/bin/sh\necho "$*" >>"%s/apt.log"\n' "$run_tree" >"$run_tree/bin/apt-get"
printf '#!/bin/sh\necho launched\n' >"$run_tree/bin/launcher"
chmod +x "$run_tree"/scripts/* "$run_tree"/bin/*
version=$(dpkg-deb -f "$deb" Version)
run_as() {  # held version, stamp ("same" or "other"): what the run said
  rm -f "$run_tree/apt.log"
  if [ "$2" = same ]; then sha256sum "$deb" | cut -d' ' -f1; else echo other; fi >"$run_tree/build/package/installed.sha256"
  HELD=$1 PATH="$run_tree/bin:$PATH" DISPLAY=:99 TV_RUN_LAUNCHER="$run_tree/bin/launcher" \
    bash "$run_tree/scripts/run" 2>&1
}
said=$(run_as "" other)
grep -qx "run: installing tarnwick-vantoly $version" <<<"$said" || fail "run, nothing installed: $said"
grep -q -- "--reinstall --allow-downgrades $deb" "$run_tree/apt.log" 2>/dev/null || fail "run did not install $deb"
said=$(run_as 9.9.9 same)
grep -qx "run: replacing the installed tarnwick-vantoly 9.9.9 with this checkout's older $version (a downgrade)" <<<"$said" ||
  fail "run, a newer version installed: $said"
said=$(run_as 0.0.1 same)
grep -qx "run: upgrading tarnwick-vantoly 0.0.1 to $version" <<<"$said" || fail "run, an older version installed: $said"
said=$(run_as "$version" other)
grep -qx "run: reinstalling tarnwick-vantoly $version from this checkout's build" <<<"$said" ||
  fail "run, another build of this version installed: $said"
said=$(run_as "$version" same)
[ "$said" = launched ] || fail "run with nothing to do said more than nothing: $said"
[ ! -e "$run_tree/apt.log" ] || fail "run with nothing to do installed"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$run_tree/bin:$PATH" TV_RUN_LAUNCHER="$run_tree/bin/launcher" \
  bash "$run_tree/scripts/run" 2>&1)
status=$?
[ "$status" -eq 1 ] && grep -q 'needs a display' <<<"$said" || fail "run without a display: status $status: $said"
rm -rf "$run_tree"

depends=$(dpkg-deb -f "$deb" Depends)
runtime=$(awk '/^#[ \t]*(build|runtime|tests)/ {s=$2} !/^#/ && NF && s ~ /^runtime/ {print $1}' "$src/scripts/packages.txt")
[ -n "$runtime" ] || fail "no runtime packages read from scripts/packages.txt"
for p in $runtime; do
  # Essential packages are on every system, and a package names them not.
  [ "$(dpkg-query -W -f='${Essential}' "$p" 2>/dev/null)" = yes ] && continue
  grep -qE "(^|, )$p(,| |$)" <<<"$depends" || fail "the package does not depend on $p"
done
grep -q 'libqt6widgets6' <<<"$depends" || fail "the package does not depend on the Qt libraries it links"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/brisklaunch ./usr/libexec/tarnwick-vantoly/tarnwick-vantoly ./usr/libexec/tarnwick-vantoly/srm \
         ./usr/libexec/tarnwick-vantoly/diskutil ./usr/share/tarnwick-vantoly/VantolyBase.plist \
         ./usr/share/polkit-1/actions/com.tarnwick.vantoly.policy ./usr/share/applications/tarnwick-vantoly.desktop \
         ./usr/share/icons/hicolor/scalable/apps/tarnwick-vantoly.svg; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
outside=$(echo "$files" | grep -vE '^\./usr(/|$)' | grep -v '^\./$' | head -3)
[ -z "$outside" ] || fail "the package holds files outside /usr: $outside"
policy=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/polkit-1/actions/com.tarnwick.vantoly.policy)
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/libexec/tarnwick-vantoly/tarnwick-vantoly</annotate>' <<<"$policy" ||
  fail "the policy does not name the installed main program"
grep -q '<annotate key="org.freedesktop.policykit.exec.allow_gui">true</annotate>' <<<"$policy" || fail "the policy has no allow_gui"
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/tarnwick-vantoly.desktop)
grep -qx 'Exec=brisklaunch' <<<"$entry" || fail "the menu entry does not start brisklaunch"
grep -qx 'Icon=tarnwick-vantoly' <<<"$entry" || fail "the menu entry does not name its icon"
for f in ./usr/share/doc/tarnwick-vantoly/copyright ./usr/share/doc/tarnwick-vantoly/changelog.gz \
         ./usr/share/man/man1/brisklaunch.1.gz; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tarnwick-vantoly/changelog.gz | gzip -dc)
[ "$(head -1 <<<"$changelog" | sed -n 's/^tarnwick-vantoly (\([^)]*\)).*/\1/p')" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the changelog's first entry is not the package's version"

# The maintainer scripts, run against a folder of our own in place of
# /var/lib and /root: remove and upgrade keep the history, purge takes it,
# configure makes an open state folder root's alone.
scripts=$(mktemp -d)
dpkg-deb -e "$deb" "$scripts/control"
grep -q conffiles <<<"$(ls "$scripts/control")" && fail "the package has conffiles"
[ ! -e "$scripts/control/prerm" ] || fail "a prerm: dpkg would run it on upgrades too"
state_root=$scripts/fs
run_script() {  # script, arguments: run with /var/lib and /root moved into state_root
  sed -e "s#/var/lib/#$state_root/var/lib/#g" -e "s#/root/#$state_root/root/#g" \
      -e 's#chown root:root#: #' "$scripts/control/$1" >"$scripts/$1.here"
  local name=$1
  shift
  sh "$scripts/$name.here" "$@"
}
make_state() {
  mkdir -p "$state_root/var/lib/tarnwick-vantoly" "$state_root/root/.config/tarnwick-vantoly"
  echo run >"$state_root/var/lib/tarnwick-vantoly/DataBase.db"
  chmod 0755 "$state_root/var/lib/tarnwick-vantoly"
  chmod 0644 "$state_root/var/lib/tarnwick-vantoly/DataBase.db"
}
if [ -f "$scripts/control/postrm" ] && [ -f "$scripts/control/postinst" ]; then
  for step in remove upgrade; do
    make_state
    run_script postrm "$step" 1.0.0 || fail "postrm $step failed"
    [ -f "$state_root/var/lib/tarnwick-vantoly/DataBase.db" ] || fail "postrm $step took the history"
    [ -d "$state_root/root/.config/tarnwick-vantoly" ] || fail "postrm $step took root's settings"
  done
  run_script postinst configure 1.0.0 || fail "postinst configure failed"
  [ "$(stat -c %a "$state_root/var/lib/tarnwick-vantoly")" = 700 ] || fail "postinst left the state folder open"
  [ "$(stat -c %a "$state_root/var/lib/tarnwick-vantoly/DataBase.db")" = 600 ] || fail "postinst left the history open"
  run_script postrm purge || fail "postrm purge failed"
  [ ! -e "$state_root/var/lib/tarnwick-vantoly" ] || fail "postrm purge left the history"
  [ ! -e "$state_root/root/.config/tarnwick-vantoly" ] || fail "postrm purge left root's settings"
else
  fail "the package has no postinst or no postrm"
fi
rm -rf "$scripts"

# Debian's own judgement of the package.
if command -v lintian >/dev/null 2>&1; then
  said=$(lintian --pedantic "$deb" 2>&1 | grep -E '^[EW]: ')
  [ -z "$said" ] || fail "lintian: $said"
else
  fail "lintian is not installed (scripts/setup installs it)"
fi

# Made twice from the same commit, the package is the same bytes.
if [ -f "$build/CPackConfig.cmake" ]; then
  again=$(mktemp -d)
  for n in 1 2; do
    cmake -DSOURCE_DIR="$src" -DBINARY_DIR="$build" -DCPACK="$(command -v cpack)" -DPACKAGE_DIR="$again/$n" \
      -P "$src/cmake/MakePackage.cmake" >"$again/$n.log" 2>&1 || fail "the package could not be made: $(tail -3 "$again/$n.log")"
  done
  first=$(find "$again/1" -maxdepth 1 -name '*.deb' | head -1)
  second=$(find "$again/2" -maxdepth 1 -name '*.deb' | head -1)
  [ -n "$first" ] && cmp -s "$first" "$second" || fail "two builds of one commit differ"
  rm -rf "$again"
fi

[ "$failures" -eq 0 ] && echo "package: all held"
[ "$failures" -eq 0 ]
