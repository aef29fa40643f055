#!/bin/sh
# Measures the CPU time the real intro takes under Xvfb while it shows, while another window has
# the focus, while it is minimised and after it is back. A paused show must not spin a core: the
# loop sleeps between timer and window events.
#
#   tools/soak/idle-cpu-under-xvfb.sh <qvvororeve1> [seconds per phase, default 5] [opening, default 45]
#
# The phases start once the opening scenes (about 38 s, with the 6 s the spoken effect holds the
# show) have passed, so the show is in its main scene whenever it runs.
#
# Needs xvfb-run, xdotool, xwininfo and ImageMagick's display (the other window that takes the
# focus). With QV_WM=twm the twm window manager runs (windows placed at once, not by hand), so
# that minimising really iconifies; without one the window is unmapped instead, which is what a
# window manager does to iconify it. twm needs the X core fonts (Debian: twm, xfonts-base); it
# takes no activation requests, so the focus is set directly.
set -eu
exe=$(readlink -f "$1")
seconds=${2:-5}
opening=${3:-45}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The core font "fixed" everywhere: twm's default fonts are not in a minimal font set.
printf 'RandomPlacement\nUsePPosition "on"\n' > "$work/twmrc"
for f in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do echo "$f \"fixed\"" >> "$work/twmrc"; done

cat > "$work/measure.sh" <<EOS
#!/bin/sh
set -u
cd "$work"
if [ -n "\${QV_WM:-}" ]; then
  twm -f "$work/twmrc" >"$work/twm.txt" 2>&1 &
  sleep 1
  kill -0 \$! 2>/dev/null || { echo "twm did not start:"; grep -v warning "$work/twm.txt"; exit 1; }
fi
SDL_AUDIODRIVER=dummy "$exe" >"$work/out.txt" 2>&1 &
pid=\$!
named() { xwininfo -root -tree | awk -v n="\$1" 'index(\$0, "\"" n "\"") {print \$1}' | tail -n 1; }
i=0
while [ \$i -lt 100 ] && [ -z "\$(named QVVororEve1)" ]; do sleep 0.1; i=\$((i+1)); done
win=\$(named QVVororEve1)
[ -n "\$win" ] || { echo "no window"; kill \$pid; exit 1; }
display -title other -size 160x120 xc:gray &
other_pid=\$!
i=0
while [ \$i -lt 100 ] && [ -z "\$(named other)" ]; do sleep 0.1; i=\$((i+1)); done
other=\$(named other)
ticks=\$(getconf CLK_TCK)
cpu() { awk '{print \$14 + \$15}' /proc/\$pid/stat; }
phase() {
  sleep 1 # let the change settle
  a=\$(cpu); sleep $seconds; b=\$(cpu)
  awk -v name="\$1" -v a="\$a" -v b="\$b" -v t="\$ticks" -v s="$seconds" \
    'BEGIN {printf "%-26s %6.1f%% of one core over %ss\n", name, 100 * (b - a) / t / s, s}'
}
focus() { xdotool windowfocus "\$1"; }
focus "\$win"; sleep $opening
phase "showing, focused"
focus "\$other"
phase "another window focused"
focus "\$win"
phase "focus back"
if [ -n "\${QV_WM:-}" ]; then
  xdotool windowminimize --sync "\$win"
  phase "minimised"
  xdotool windowmap --sync "\$win"
else
  xdotool windowunmap --sync "\$win"
  phase "unmapped (no wm)"
  xdotool windowmap --sync "\$win"
fi
sleep 0.5; focus "\$win"
phase "restored"
kill \$other_pid 2>/dev/null
focus "\$win"; xdotool key Escape
i=0
while [ \$i -lt 100 ] && kill -0 \$pid 2>/dev/null; do sleep 0.1; i=\$((i+1)); done
if kill -0 \$pid 2>/dev/null; then echo "still running after Escape"; kill -9 \$pid; exit 1; fi
wait \$pid; echo "exit status \$?"
EOS
chmod +x "$work/measure.sh"
# -noreset: a server that resets when its last client leaves can refuse the next one.
xvfb-run -a -s "-noreset -screen 0 640x480x24" "$work/measure.sh"
left=$(ls -A "$work" | grep -v -e '^measure.sh$' -e '^out.txt$' -e '^twmrc$' -e '^twm.txt$' || true)
[ -z "$left" ] || echo "left behind: $left"
