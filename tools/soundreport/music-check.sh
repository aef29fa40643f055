#!/bin/sh
# Runs the sound report over the two captures the music is judged by and prints their figures: 30
# minutes with no keys (every automatic change, every tune played in full), and one that presses
# every tune key in turn, 1 to 9 and 0, a minute and five seconds apart from 50 s on (every change
# by key, every tune's first minute).
#
#   tools/soundreport/music-check.sh [build folder, default build] [output folder, default music-check]
#
# The output folder keeps each report (no-keys.txt, keys.txt) and its WAV. The two run side by
# side, each in a scratch folder of its own, since the program writes its font and tune files
# into its working directory. Exit status: 0 when every rule of both reports holds, 1 when one
# does not, 2 when a report could not be made.
set -eu
build=$(cd "${1:-build}" && pwd)
mkdir -p "${2:-music-check}"
out=$(cd "${2:-music-check}" && pwd)
report="$build/tools/soundreport/qvvororeve1-soundreport"
[ -x "$report" ] || { echo "music-check: no $report (build it first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

keys=""
at=50
for key in 1 2 3 4 5 6 7 8 9 0; do
    keys="$keys --key=${at}s:$key"
    at=$((at + 65))
done

# run NAME OPTION...: one report into $out/NAME.txt; its exit status into $work/NAME.status.
run() {
    name=$1
    shift
    mkdir "$work/$name"
    status=0
    (cd "$work/$name" && "$report" --wav="$out/$name.wav" "$@" >"$out/$name.txt" 2>"$out/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}

run no-keys --length=1800s &
first=$!
# shellcheck disable=SC2086 # one word per option
run keys --length=${at}s $keys &
second=$!
wait "$first" "$second"

result=0
for name in no-keys keys; do
    status=$(cat "$work/$name.status")
    echo "== $name ($out/$name.txt)"
    cat "$out/$name.txt"
    echo
    case $status in
    0) ;;
    3) result=1 ;;
    *) echo "music-check: the $name report failed (status $status):" >&2; cat "$out/$name.err" >&2; exit 2 ;;
    esac
done
for name in no-keys keys; do
    printf '%s: ' "$name"
    tail -n 1 "$out/$name.txt"
done
exit "$result"
