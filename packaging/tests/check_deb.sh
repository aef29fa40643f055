#!/bin/sh
# The Debian package as `make deb` builds it: its fields, its dependencies from dpkg-shlibdeps,
# lintian's pedantic checks (no tag at all, the hardening and the change log among them), its files
# (owned by root, the expected list under /usr) unpacked into a scratch root with dpkg -x, and the
# unpacked launcher starting the unpacked intro under Xvfb.
#   check_deb.sh <build dir> <expected file list> <version> [hardened|unhardened]
# An unhardened build (the sanitizers', a Debug one) is let off lintian's hardening tags alone.
set -u
build=$1
expected=$2
version=$3
hardening=${4:-hardened}
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
need cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man xvfb-run xdotool xwininfo import convert
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; finish; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/qvvororeve1_${version}_$arch.deb
[ -f "$deb" ] || { fail "no $(basename "$deb") in: $(ls "$scratch/out")"; finish; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qvvororeve1 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = video ] || fail "Section: $(field Section) (the programs are in /usr/bin)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for lib in libsdl2-2.0-0 libopenmpt0 libc6 libstdc++6; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$lib\( \|$\)" || fail "Depends lacks $lib: $depends"
done
# Every tag lintian knows, to the informational and pedantic ones; overrides are not read.
lintian --pedantic --display-info --no-override --tag-display-limit 0 "$deb" > "$scratch/lintian.txt" 2>&1 ||
  fail "lintian failed: $(cat "$scratch/lintian.txt")"
grep -v '^running with root privileges' "$scratch/lintian.txt" > "$scratch/tags.txt"
if [ "$hardening" = unhardened ]; then
  grep -v ': hardening-no-' "$scratch/tags.txt" > "$scratch/tags-kept.txt"
  mv "$scratch/tags-kept.txt" "$scratch/tags.txt"
fi
[ -s "$scratch/tags.txt" ] && fail "lintian --pedantic: $(cat "$scratch/tags.txt")"
field Description | head -n 1 | grep -q '^demoscene music intro' || fail "Description: $(field Description | head -n 1)"
# Every entry belongs to root, so an installed file is no user's.
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' > "$scratch/owners.txt"
[ -s "$scratch/owners.txt" ] && fail "entries not owned by root: $(cat "$scratch/owners.txt")"

dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root" usr "$expected" /usr "$version"
# Stripped: no debugging sections are shipped.
for exe in qvvororeve1 qvvororeve1-capture; do
  readelf -S "$scratch/root/usr/bin/$exe" | grep -q '\.debug_info' && fail "$exe is not stripped"
done

# The unpacked programs run from the scratch root with the machine's libraries, as installed.
mkdir "$scratch/tmp"
run_launcher "$scratch/root/usr/libexec/qvvororeve1/qvvororeve1-launcher" "$scratch/tmp" unpacked \
  -u XDG_RUNTIME_DIR TMPDIR="$scratch/tmp"
finish
