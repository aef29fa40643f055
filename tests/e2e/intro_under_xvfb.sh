#!/bin/sh
# End to end: the real executable in a real X window under Xvfb. It must start, present frames,
# end on Escape with status 0 and leave its working directory as it was. Screenshots are kept.
#   intro_under_xvfb.sh <executable> <screenshot-dir> [failure]
# With "failure", a directory named topaz.fon blocks the first file write: the error box must
# appear, be answered, the window then waits idle until Escape and the directory is left clean.
set -eu
exe=$1
shots=$2
mode=${3:-normal}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch MOD01.mod   # a file of another name must survive
[ "$mode" = failure ] && mkdir -p topaz.fon/in-the-way

export SDL_AUDIODRIVER=dummy
cat > "$work/drive.sh" <<EOS
#!/bin/sh
set -u
"$exe" > "$work/out.txt" 2>&1 &
pid=\$!
shot() { import -window root "$shots/\$1.png" 2>/dev/null; }
# Top-level windows with the program's title, newest last (xdotool's search misses the box).
windows() { xwininfo -root -tree | awk '/"QVVororEve1"/ {print \$1}'; }
# Wait for the window, then for the first frames.
i=0
while [ \$i -lt 100 ] && [ -z "\$(windows)" ]; do sleep 0.1; i=\$((i+1)); done
if [ "$mode" = failure ]; then
  # The error box is a window of its own. Wait until it has drawn its text and button (a busy
  # machine maps it before it paints), then answer it; without a window manager it needs the focus.
  i=0
  while [ \$i -lt 50 ]; do
    sleep 0.2; shot error-box
    [ "\$(convert "$shots/error-box.png" -format '%k' info: 2>/dev/null || echo 0)" -gt 2 ] && break
    i=\$((i+1))
  done
  box=\$(windows | head -n 1)
  xdotool windowfocus "\$box" 2>/dev/null; sleep 0.2
  xdotool key Return; sleep 1; shot idle-window
  [ -f "$work/MOD02.mod" ] && { echo "files written despite the failure"; kill \$pid; exit 1; }
else
  sleep 1.5; shot decrunch
  for f in topaz.fon MOD01.xm MOD10.mod; do [ -f "$work/\$f" ] || { echo "missing \$f"; kill \$pid; exit 1; }; done
fi
# A busy machine may take a moment to map the window and give it the focus: press again until it ends.
i=0
while [ \$i -lt 20 ] && kill -0 \$pid 2>/dev/null; do
  win=\$(windows | tail -n 1)
  [ -n "\$win" ] && xdotool windowfocus "\$win" 2>/dev/null
  xdotool key Escape
  j=0
  while [ \$j -lt 10 ] && kill -0 \$pid 2>/dev/null; do sleep 0.1; j=\$((j+1)); done
  i=\$((i+1))
done
if kill -0 \$pid 2>/dev/null; then echo "still running after Escape"; kill -9 \$pid; exit 1; fi
wait \$pid
EOS
chmod +x "$work/drive.sh"
status=0
# -noreset: without it the server resets when its last client leaves. The error box is such a
# client, and the program connects again for its window a moment after the box closes; a connection
# that meets the reset fails and the program would find no display.
xvfb-run -a -s "-noreset -screen 0 640x480x24" "$work/drive.sh" || status=$?
cat "$work/out.txt" 2>/dev/null || true
[ $status -eq 0 ] || { echo "exit status $status"; exit 1; }
left=$(ls -A "$work" | grep -v -e '^drive.sh$' -e '^out.txt$' -e '^MOD01.mod$' -e '^topaz.fon$' || true)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
[ -f MOD01.mod ] || { echo "MOD01.mod was removed"; exit 1; }
if [ "$mode" = normal ]; then
  [ ! -e topaz.fon ] || { echo "topaz.fon left behind"; exit 1; }
  # The decrunch bars are many colours: the first frames really were presented.
  colours=$(convert "$shots/decrunch.png" -format '%k' info:)
  [ "$colours" -gt 20 ] || { echo "screenshot shows $colours colours"; exit 1; }
fi
if [ "$mode" = failure ]; then
  # The box was painted: its grey face, its text and its button, not an empty window.
  colours=$(convert "$shots/error-box.png" -format '%k' info:)
  [ "$colours" -gt 2 ] || { echo "error box screenshot shows $colours colours"; exit 1; }
fi
echo "ok ($mode)"
