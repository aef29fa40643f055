#!/bin/sh
# Wall time of whole default captures (the opening scenes and 60 s of the main scene, about 98 s of
# show) as a user makes them: MP4 and MKV at scale 1 and MP4 at scale 3, each RUNS times, with the
# median and the speed against the show's own time. Targets on a 15-core machine: MP4 at most a
# tenth of the show time, MKV at most a fifth, scale 3 MP4 at least twice real time.
#   bench/capture/capture-speed.sh <qvvororeve1-capture> [RUNS (default 3)] [extra options...]
# Extra options go to every capture (for example --jobs 1 for the one-worker figures).
set -eu
tool=$(realpath "$1")
runs=${2:-3}
shift
[ $# -gt 0 ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
show=98.283 # seconds of show in the default capture (5897 frames at 60 per second)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for setting in "mp4 1" "mkv 1" "mp4 3"; do
  format=${setting% *}
  scale=${setting#* }
  : > times.txt
  i=0
  while [ $i -lt "$runs" ]; do
    rm -f "out.$format" out.wav
    /usr/bin/time -f %e -o time.txt "$tool" -o "out.$format" --scale "$scale" "$@" >/dev/null
    cat time.txt >> times.txt
    i=$((i + 1))
  done
  m=$(median < times.txt)
  printf '%s scale %s: median %s s of %s runs (%s), %.1fx real time, %.3f of the show time\n' \
    "$format" "$scale" "$m" "$runs" "$(tr '\n' ' ' < times.txt | sed 's/ $//')" \
    "$(echo "$show / $m" | bc -l)" "$(echo "$m / $show" | bc -l)"
done
