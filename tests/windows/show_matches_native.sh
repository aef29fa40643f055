#!/bin/sh
# The Windows build shows the very same intro: the headless harness, on the same virtual clock with
# the same seed and keys, gives the same per-frame trace (scene states, counters, every sprite's
# position to four decimals) and the same frames, byte for byte, as the build machine's.
#   show_matches_native.sh <native show_harness> <show_harness.exe> <wine-run.sh> <wine-prefix>
set -eu
native=$1
windows=$2
wine_run=$3
prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every scene, the main scene with the scrollers, a tune change and the effects switch.
args="--frames 6000 --seed 7 --png-at 100-6000:250 --key 3000:3 --key 3600:s --key 4200:0"
mkdir -p "$work/native" "$work/windows"
# shellcheck disable=SC2086
(cd "$work/native" && "$native" $args --out . --trace trace.txt >log.txt 2>&1) ||
  { cat "$work/native/log.txt"; echo "native harness failed"; exit 1; }
# shellcheck disable=SC2086
(cd "$work/windows" && "$wine_run" "$prefix" "$windows" $args --out . --trace trace.txt >log.txt 2>&1) ||
  { cat "$work/windows/log.txt"; echo "Windows harness failed"; exit 1; }
cd "$work"
frames=$(find native -maxdepth 1 -name '*.png' | wc -l)
[ "$frames" -ge 20 ] || { echo "the native harness wrote only $frames frames"; exit 1; }
[ "$(wc -l < native/trace.txt)" -eq 6000 ] || { echo "the native trace is not 6000 frames long"; exit 1; }
status=0
# Text files on Windows end their lines with CR LF.
tr -d "\r" < windows/trace.txt > windows/trace.lf
if ! cmp -s native/trace.txt windows/trace.lf; then
  echo "traces differ; first differences:"
  diff native/trace.txt windows/trace.lf | head -n 8 | cut -c1-300
  status=1
fi
for f in native/*.png; do
  name=$(basename "$f")
  if [ ! -f "windows/$name" ]; then
    echo "$name: not written on Windows"; status=1
  elif ! cmp -s "$f" "windows/$name"; then
    echo "$name differs"; status=1
  fi
done
[ $status -eq 0 ] && echo "$frames frames and 6000 trace lines identical"
exit $status
