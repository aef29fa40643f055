#!/bin/sh
# End to end on a desktop of a given size, with or without a window manager: the intro full screen
# and in a window, before and after Alt+Enter. Each screenshot must show the picture at its exact
# place and whole-number scale, black around it; the screenshots are kept.
#   desktop_under_xvfb.sh <executable> <screenshot-dir> <width>x<height> <none|twm>
set -eu
twmrc=$(cd "$(dirname "$0")/../support" && pwd)/twmrc
exe=$1
shots=$2
size=$3
wm=$4
mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/drive.sh" <<'EOS'
#!/bin/sh
set -u
sw=${size%x*}
sh=${size#*x}
log() { echo "$*" >&2; }
fail() { log "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
now() { date +%s%N | cut -c1-13; } # milliseconds

if [ "$wm" = twm ]; then
  LC_ALL=C twm -f "$twmrc" >/dev/null 2>&1 &
  # It is up when it has made its own windows.
  i=0; while [ $i -lt 100 ] && xwininfo -root -children | grep -q '0 children'; do sleep 0.05; i=$((i+1)); done
  pgrep -x twm >/dev/null || fail "twm did not start"
fi

windows() { xwininfo -root -tree | awk '/"QVVororEve1"/ {print $1}'; }
# Absolute x y w h of the program's window (the client area under a window manager's frame).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                          /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}

# The picture's expected place in an output area ax ay aw ah: the largest whole scale that fits,
# centred (what the program computes), clipped to the screen. Sets `expected` to x y w h scale,
# the scale 1 when clipped (a clipped picture's pixels cannot be checked for their size).
fit() {
  s=$(( $3 / 640 )); [ $(( $4 / 480 )) -lt $s ] && s=$(( $4 / 480 ))
  [ $s -lt 1 ] && s=1
  w=$((640 * s)); h=$((480 * s))
  x=$(( $1 + ($3 - w) / 2 )); y=$(( $2 + ($4 - h) / 2 ))
  x2=$((x + w)); y2=$((y + h))
  [ $x -lt 0 ] && x=0; [ $y -lt 0 ] && y=0
  [ $x2 -gt $sw ] && x2=$sw; [ $y2 -gt $sh ] && y2=$sh
  [ $((x2 - x)) -ne $w ] || [ $((y2 - y)) -ne $h ] && s=1
  expected="$x $y $((x2 - x)) $((y2 - y)) $s"
}

# Polls screenshots until one shows the picture where `$2` (full or windowed) expects it, at its
# scale and with nothing outside it, then keeps it as $1.png. The expectation is taken anew for each
# screenshot: a window manager may still be moving the window into its frame. Once the decrunch's bars are over, the picture's reveal covers rows from
# the top in black: its top edge may then be lower.
expect_picture() {
  name=$1 mode=$2
  deadline=$(( $(now) + 4000 ))
  got=""
  while [ "$(now)" -lt $deadline ]; do
    $mode
    set -- $expected
    ex=$1 ey=$2 ew=$3 eh=$4 es=$5
    import -window root "$work/shot.png" 2>/dev/null || continue
    # The bounding box of everything not black (a black border first, so no corner is taken for
    # the background).
    got=$(convert "$work/shot.png" -bordercolor black -border 1 -format '%@' info: 2>/dev/null |
          awk -F'[x+]' '{print $3 - 1, $4 - 1, $1, $2}')
    set -- $got
    if [ $# -eq 4 ] && [ "$1" -eq "$ex" ] && [ "$3" -eq "$ew" ] && [ "$2" -ge "$ey" ] &&
       [ $(($2 + $4)) -eq $((ey + eh)) ]; then
      # Sharp whole-number scaling: shrunk to 640x480 by sampling and grown back, it is the same.
      if [ "$es" -eq 1 ]; then sharp=0; else
        convert "$work/shot.png" -crop "${ew}x${eh}+${ex}+${ey}" +repage "$work/pic.png"
        convert "$work/pic.png" -sample 640x480! -sample "${ew}x${eh}!" "$work/back.png"
        sharp=$(compare -metric AE "$work/pic.png" "$work/back.png" null: 2>&1 || true)
      fi
      if [ "$sharp" = 0 ]; then
        cp "$work/shot.png" "$shots/$name.png"
        log "$name: picture ${ew}x${eh} at +$ex+$ey, scale $es"
        return 0
      fi
    fi
    sleep 0.05
  done
  cp "$work/shot.png" "$shots/$name-wrong.png" 2>/dev/null
  fail "$name: expected the picture at '$ex $ey $ew $eh' (scale $es), the screenshot shows '$got'"
}

# Full screen: the window has the screen's size, and all of it is the output. (A window manager
# that knows no full-screen windows, such as twm, still puts its border around it.)
full() {
  i=0
  while [ $i -lt 60 ]; do
    set -- $(geometry "$win")
    [ "$3x$4" = "${sw}x$sh" ] && break
    sleep 0.05; i=$((i+1))
  done
  [ "$3x$4" = "${sw}x$sh" ] || fail "the full-screen window is $*"
  [ "$wm" = none ] && [ "$1 $2" != "0 0" ] && fail "the full-screen window is at $1 $2"
  fit "$@"
}
# In a window: its first size is the largest whole multiple of 640x480 on the desktop, the picture
# filling it; the window's own place is the window manager's choice.
windowed() {
  s=$(( sw / 640 )); [ $(( sh / 480 )) -lt $s ] && s=$(( sh / 480 )); [ $s -lt 1 ] && s=1
  i=0
  while [ $i -lt 60 ]; do
    set -- $(geometry "$win")
    # (On a 640x480 screen the window is as large as the screen.)
    [ "$3" -eq $((640 * s)) ] && [ "$4" -eq $((480 * s)) ] &&
      { [ "$*" != "0 0 $sw $sh" ] || [ "$3x$4" = "${sw}x$sh" ]; } && break
    sleep 0.05; i=$((i+1))
  done
  [ "$3" -eq $((640 * s)) ] && [ "$4" -eq $((480 * s)) ] || fail "window is ${3}x${4}, not $((640 * s))x$((480 * s))"
  fit "$@"
}
alt_enter() {
  xdotool windowfocus "$win" 2>/dev/null
  xdotool key alt+Return
}

start() {
  "$exe" "$@" >> "$work/out.txt" 2>&1 &
  pid=$!
  i=0; win=""
  while [ $i -lt 100 ] && [ -z "$win" ]; do sleep 0.05; win=$(windows | tail -n 1); i=$((i+1)); done
  [ -n "$win" ] || fail "no window"
}
stop() {
  i=0
  while [ $i -lt 20 ] && kill -0 $pid 2>/dev/null; do
    xdotool windowfocus "$win" 2>/dev/null; xdotool key Escape
    j=0; while [ $j -lt 10 ] && kill -0 $pid 2>/dev/null; do sleep 0.05; j=$((j+1)); done
    i=$((i+1))
  done
  kill -0 $pid 2>/dev/null && fail "still running after Escape"
  wait $pid || fail "exit status $?"
}

# Without arguments: full screen, Alt+Enter to a window and back.
start
expect_picture full full
alt_enter
expect_picture full-alt-enter-window windowed
alt_enter
expect_picture full-alt-enter-window-alt-enter-full full
stop

# --window: a window first, Alt+Enter to full screen.
start --window
expect_picture window windowed
alt_enter
expect_picture window-alt-enter-full full
stop
EOS
chmod +x "$work/drive.sh"
export SDL_AUDIODRIVER=dummy exe shots size wm work twmrc
status=0
# -noreset: the server must outlive the first run of the program for the second to connect.
xvfb-run -a -s "-noreset -screen 0 ${size}x24" "$work/drive.sh" || status=$?
# Standard error holds only the program's own lines: none on a good run.
if [ -s "$work/out.txt" ]; then echo "the program printed:"; cat "$work/out.txt"; status=1; fi
exit $status
