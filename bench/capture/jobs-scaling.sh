#!/bin/sh
# How the MP4 capture of the default length scales with its workers: for each --jobs in JOBS
# ("default" for the capture's own choice), RUNS captures, with the median wall time, the median
# processor time of the whole capture (its workers and every ffmpeg included), the speed against
# the show's own time and the load average before the first run (the machine may be shared).
#   bench/capture/jobs-scaling.sh <qvvororeve1-capture> [RUNS (default 5)] [JOBS (default "1 2 4 8 15 default")]
# With CPUS set, every capture runs on those processors alone (CPUS=12,13: a two-core machine).
set -eu
tool=$(realpath "$1")
runs=${2:-5}
jobs=${3:-1 2 4 8 15 default}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
show=98.283 # seconds of show in the default capture (5897 frames at 60 per second)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pin=""
[ -n "${CPUS:-}" ] && pin="taskset -c $CPUS"
for j in $jobs; do
  opt=""
  [ "$j" != default ] && opt="--jobs $j"
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  : > wall.txt
  : > cpu.txt
  i=0
  while [ $i -lt "$runs" ]; do
    rm -f out.mp4 out.wav
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S' -o time.txt $pin "$tool" -o out.mp4 $opt >/dev/null
    read -r e u s < time.txt
    echo "$e" >> wall.txt
    echo "$u + $s" | bc -l >> cpu.txt
    i=$((i + 1))
  done
  w=$(median < wall.txt)
  c=$(median < cpu.txt)
  printf 'jobs %s%s: wall median %s s of %s runs (%s), %.1fx real time, cpu median %s s; load %s\n' \
    "$j" "${CPUS:+ on cpus $CPUS}" "$w" "$runs" "$(tr '\n' ' ' < wall.txt | sed 's/ $//')" \
    "$(echo "$show / $w" | bc -l)" "$c" "$load"
done
