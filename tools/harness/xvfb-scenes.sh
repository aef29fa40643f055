#!/bin/sh
# Runs the real intro in an X window under Xvfb through every scene into the main scene with the
# scrollers running, and saves a screenshot of each scene.
#   xvfb-scenes.sh <executable> <screenshot-dir> [seconds-per-shot...]
# The default times (seconds after start) fall into: decrunch, reveal, the held picture, the slide,
# the zoom, the ball stage, the main scene before and after the first ball has left.
set -eu
exe=$(realpath "$1")
shots=$(realpath -m "$2")
shift 2
times=${*:-"2 7 13 21 28.5 35 45 75 90"}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/drive.sh" <<EOS
#!/bin/sh
set -u
cd "$work"
"$exe" > "$work/out.txt" 2>&1 &
pid=\$!
start=\$(date +%s.%N)
n=0
for t in $times; do
  n=\$((n + 1))
  now=\$(date +%s.%N)
  wait=\$(echo "\$t - (\$now - \$start)" | bc)
  case \$wait in -*) ;; *) sleep "\$wait" ;; esac
  import -window root "$shots/scene-\$(printf %02d \$n)-\${t}s.png"
done
xdotool key Escape 2>/dev/null || true
i=0
while [ \$i -lt 100 ] && kill -0 \$pid 2>/dev/null; do sleep 0.1; i=\$((i+1)); done
kill -0 \$pid 2>/dev/null && { echo "still running after Escape"; kill -9 \$pid; exit 1; }
wait \$pid
EOS
chmod +x "$work/drive.sh"
# -noreset: a server that resets when its last client leaves can refuse the next one.
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-noreset -screen 0 640x480x24" "$work/drive.sh"
cat "$work/out.txt"
ls "$shots"
