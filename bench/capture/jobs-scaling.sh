#!/bin/sh
# How the MP4 capture of the default length scales with its workers: for each --jobs in JOBS
# ("default" for the capture's own choice), RUNS captures, with the median wall time, the median
# processor time of the whole capture (its workers and every ffmpeg included), the speed against
# the show's own time and the load average before the first run (the machine may be shared).
#   bench/capture/jobs-scaling.sh <qvvororeve1-capture> [RUNS (default 5)] [JOBS (default "1 2 4 8 15 default")]
# With CPUS set, every capture runs on those processors alone (CPUS=12,13: a two-core machine).
# With ALONE=1, ffmpeg alone on the same frames is measured first: a capture with one encoder keeps
# the raw frames it hands to ffmpeg and ffmpeg's arguments, and ffmpeg encodes that file RUNS
# times with the same arguments (on CPUS too), timed the same way; a last line gives each --jobs's
# processor time against it.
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
alone=""
if [ -n "${ALONE:-}" ]; then
  real=$(command -v ffmpeg)
  mkdir bin
  # The picture's ffmpeg (raw video in) keeps its input and arguments; the others run as they are.
  cat > bin/ffmpeg <<EOF
#!/bin/sh
case " \$* " in
*" rawvideo "*) printf '%s\\n' "\$@" > "$work/alone.args"; tee "$work/frames.yuv" | "$real" "\$@" ;;
*) exec "$real" "\$@" ;;
esac
EOF
  chmod +x bin/ffmpeg
  PATH="$work/bin:$PATH" "$tool" -o out.mp4 --jobs 1 >/dev/null
  rm -f out.mp4 out.wav
  # The same arguments, the last (the output) a file of our own.
  set --
  while IFS= read -r a; do set -- "$@" "$a"; done < alone.args
  n=$#
  i=0
  for a in "$@"; do
    i=$((i + 1))
    shift
    if [ $i -eq $n ]; then set -- "$@" "$work/alone.ts"; else set -- "$@" "$a"; fi
  done
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  : > wall.txt
  : > cpu.txt
  i=0
  while [ $i -lt "$runs" ]; do
    rm -f alone.ts
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %U %S' -o time.txt $pin "$real" "$@" < frames.yuv
    read -r e u s < time.txt
    echo "$e" >> wall.txt
    echo "$u + $s" | bc -l >> cpu.txt
    i=$((i + 1))
  done
  rm -f frames.yuv alone.ts
  aw=$(median < wall.txt)
  alone=$(median < cpu.txt)
  printf 'ffmpeg alone on the same frames%s: wall median %s s of %s runs (%s), %.1fx real time, cpu median %s s; load %s\n' \
    "${CPUS:+ on cpus $CPUS}" "$aw" "$runs" "$(tr '\n' ' ' < wall.txt | sed 's/ $//')" \
    "$(echo "$show / $aw" | bc -l)" "$alone" "$load"
  ratios=""
fi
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
  [ -n "$alone" ] && ratios="$ratios, jobs $j $(printf '%.2f' "$(echo "$c / $alone" | bc -l)")x"
done
[ -n "$alone" ] && printf 'cpu against ffmpeg alone:%s\n' "${ratios#,}"
exit 0
