#!/bin/sh
# The capture program on Windows writes what the native one writes: a 2 s capture without ffmpeg
# (Wine's PATH has none) gives 120 PNG frames and a WAV of exactly 735 samples per frame, byte for
# byte the files of the native capture with the same seed, the line that says how to combine them
# (in the quoting of a Windows command line), and a working directory holding nothing else. Bad
# input ends with status 2 and one line before any work.
#   capture_matches_native.sh <native capture> <capture.exe> <wine-run.sh> <wine-prefix>
set -eu
native=$1
windows=$2
wine_run=$3
prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$*"; status=1; }
args="--length 2s --seed 5 --format png"
mkdir -p "$work/native" "$work/windows"
# shellcheck disable=SC2086
(cd "$work/native" && "$native" $args >out.txt 2>err.txt) ||
  { cat "$work/native/err.txt"; echo "native capture failed"; exit 1; }
rm "$work/native/out.txt" "$work/native/err.txt"
# shellcheck disable=SC2086
(cd "$work/windows" && "$wine_run" "$prefix" "$windows" $args >../out.txt 2>../err.txt) ||
  { cat "$work/err.txt"; echo "Windows capture failed"; exit 1; }

[ -s "$work/err.txt" ] && fail "standard error is not quiet: $(cat "$work/err.txt")"
out=$(tr -d '\r' < "$work/out.txt")
expected='To make a video of it: ffmpeg -framerate 60 -i "qvvororeve1-frames\frame-%06d.png" -i "qvvororeve1-frames\audio.wav" -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a aac -b:a 256k "qvvororeve1-frames.mp4"'
[ "$out" = "$expected" ] || fail "standard output: $out"

cd "$work"
# The names in a folder, one a line, in order.
entries() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort; }
[ "$(entries windows)" = qvvororeve1-frames ] || fail "the working directory holds: $(entries windows | tr '\n' ' ')"
frames=$(entries windows/qvvororeve1-frames | grep -c '^frame-[0-9]\{6\}\.png$' || true)
[ "$frames" -eq 120 ] || fail "$frames frames, not 120"
[ "$(entries windows/qvvororeve1-frames | wc -l)" -eq 121 ] || fail "more than the frames and the sound"
wav=windows/qvvororeve1-frames/audio.wav
[ "$(stat -c %s "$wav")" -eq $((44 + 120 * 735 * 4)) ] || fail "the WAV is $(stat -c %s "$wav") bytes, not 120 x 735 samples"
for f in native/qvvororeve1-frames/*; do
  name=$(basename "$f")
  [ -f "windows/qvvororeve1-frames/$name" ] || { fail "$name: not written on Windows"; continue; }
  cmp -s "$f" "windows/qvvororeve1-frames/$name" || fail "$name differs from the native capture's"
done

# Bad input: one line, status 2, nothing written.
mkdir bad
echo x > bad/file
mkdir bad/old
echo x > bad/old/frame-000000.png
before=$(cd bad && find . | sort)
while IFS= read -r line; do
  # shellcheck disable=SC2086
  code=0
  (cd bad && eval "\"\$wine_run\" \"\$prefix\" \"\$windows\" $line" >../bad-out.txt 2>../bad-err.txt) || code=$?
  [ $code -eq 2 ] || fail "$line: status $code, not 2"
  if [ "$(wc -l < bad-err.txt)" -ne 1 ] || ! grep -q '^qvvororeve1-capture: ' bad-err.txt; then
    fail "$line: not one line: $(cat bad-err.txt)"
  fi
  [ -s bad-out.txt ] && fail "$line: wrote to standard output"
  [ "$(cd bad && find . | sort)" = "$before" ] || fail "$line: left files behind"
done <<'CASES'
--frobnicate
--length abc
--length 0s
--key 30s
--length 10s --key 20s:3
--scale 4
--format gif
--format png -o missing\\frames
--format png -o file
--format png -o old
--format mkv
-o 'Z:\nonexistent-folder\show.mkv'
CASES
[ $status -eq 0 ] && echo "$frames frames and the WAV identical to the native capture's; bad input refused"
exit $status
