#!/bin/sh
# End to end on a desktop of a given size, with or without a window manager: the intro full screen
# and in a window, before and after Alt+Enter, and full screen with --scale=integer. Each screenshot
# must show the picture at its exact place and size, black around it, its pixels those of a
# 640x480 frame scaled by the rule (checked by picture_scale_check); the screenshots are kept.
# Full screen covers the whole screen under any window manager: twm knows no full-screen windows,
# openbox does.
#   desktop_under_xvfb.sh <executable> <picture_scale_check> <screenshot-dir> <width>x<height> <none|twm|openbox>
set -eu
twmrc=$(cd "$(dirname "$0")/../support" && pwd)/twmrc
exe=$1
check=$2
shots=$3
size=$4
wm=$5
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
elif [ "$wm" = openbox ]; then
  # A configuration of its own: none of the user's, and no session or menu programs.
  mkdir -p "$work/config/openbox"
  printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' > "$work/config/openbox/rc.xml"
  XDG_CONFIG_HOME="$work/config" openbox --config-file "$work/config/openbox/rc.xml" >/dev/null 2>&1 &
  # It is up when the root window says which window manager keeps the desktop.
  i=0; while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; i=$((i+1)); done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"
fi

windows() { xwininfo -root -tree | awk '/"QVVororEve1"/ {print $1}'; }
# Absolute x y w h of the program's window (the client area under a window manager's frame).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                          /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}

# The picture's expected place in an output area ax ay aw ah by the rule ($rule), centred (what
# the program computes), clipped to the screen: integer, the largest whole scale that fits; fit,
# as large as it fits with the aspect kept (the side that limits filled, the other rounded down).
# Sets `expected` to x y w h checked, checked 0 when clipped or shrunk (such a picture's pixels
# cannot be checked against the rule).
fit() {
  s=$(( $3 / 640 )); [ $(( $4 / 480 )) -lt $s ] && s=$(( $4 / 480 ))
  if [ $s -ge 1 ] && [ "$rule" = integer ]; then
    w=$((640 * s)); h=$((480 * s))
  elif [ $(( $3 * 3 )) -le $(( $4 * 4 )) ]; then
    w=$3; h=$(( $3 * 3 / 4 ))
  else
    h=$4; w=$(( $4 * 4 / 3 ))
  fi
  x=$(( $1 + ($3 - w) / 2 )); y=$(( $2 + ($4 - h) / 2 ))
  x2=$((x + w)); y2=$((y + h))
  [ $x -lt 0 ] && x=0; [ $y -lt 0 ] && y=0
  [ $x2 -gt $sw ] && x2=$sw; [ $y2 -gt $sh ] && y2=$sh
  checked=1
  [ $((x2 - x)) -ne $w ] || [ $((y2 - y)) -ne $h ] && checked=0
  [ $w -lt 640 ] && checked=0 # shrunk: whatever the rule, no pixel is the frame's own
  expected="$x $y $((x2 - x)) $((y2 - y)) $checked"
}

# Polls screenshots until one shows the picture where `$2` (full or windowed) expects it, at its
# size, scaled by the rule and with nothing outside it, then keeps it as $1.png. The expectation is taken anew for each
# screenshot: a window manager may still be moving the window into its frame. Once the decrunch's bars are over, the picture's reveal covers rows from
# the top in black: its top edge may then be lower.
expect_picture() {
  name=$1 mode=$2
  deadline=$(( $(now) + 4000 ))
  got=""
  while [ "$(now)" -lt $deadline ]; do
    $mode
    set -- $expected
    ex=$1 ey=$2 ew=$3 eh=$4 ec=$5
    import -window root "$work/shot.png" 2>/dev/null || continue
    # The bounding box of everything not black in the window's client area, where the program
    # draws (a black border first, so no corner is taken for the background); a window manager's
    # frame lies outside it.
    set -- $(geometry "$win")
    got=$(convert "$work/shot.png" -crop "${3}x${4}+${1}+${2}" +repage -bordercolor black -border 1 \
            -format '%@' info: 2>/dev/null | awk -F'[x+]' -v cx="$1" -v cy="$2" '{print $3 - 1 + cx, $4 - 1 + cy, $1, $2}')
    set -- $got
    if [ $# -eq 4 ] && [ "$1" -eq "$ex" ] && [ "$3" -eq "$ew" ] && [ "$2" -ge "$ey" ] &&
       [ $(($2 + $4)) -eq $((ey + eh)) ]; then
      # The picture's pixels: a 640x480 frame scaled by the rule. (The picture's top rows may be
      # the reveal's black, which the frame holds too.)
      scaled=ok
      if [ "$ec" -eq 1 ]; then
        convert "$work/shot.png" -crop "${ew}x${eh}+${ex}+${ey}" +repage -depth 8 "rgb:$work/pic.rgb"
        scaled=$("$check" "$work/pic.rgb" "$ew" "$eh" "$rule") && scaled=ok
      fi
      if [ "$scaled" = ok ]; then
        cp "$work/shot.png" "$shots/$name.png"
        log "$name: picture ${ew}x${eh} at +$ex+$ey ($rule)"
        return 0
      fi
    fi
    sleep 0.05
  done
  cp "$work/shot.png" "$shots/$name-wrong.png" 2>/dev/null
  fail "$name: expected the picture at '$ex $ey $ew $eh' ($rule), the screenshot shows '$got' ${scaled:-}"
}

# Full screen: the window covers the screen, whatever the window manager, and all of it is the
# output.
full() {
  i=0
  while [ $i -lt 60 ]; do
    set -- $(geometry "$win")
    [ "$*" = "0 0 $sw $sh" ] && break
    sleep 0.05; i=$((i+1))
  done
  [ "$*" = "0 0 $sw $sh" ] || fail "the full-screen window is $*, not 0 0 $sw $sh"
  fit "$@"
}
# In a window: its first size is the largest whole multiple of 640x480 on the desktop, the picture
# filling it; the window's own place is the window manager's choice. (On a 640x480 screen a window
# manager whose frame would not fit beside it may make it smaller: the picture fits what it got.)
windowed() {
  s=$(( sw / 640 )); [ $(( sh / 480 )) -lt $s ] && s=$(( sh / 480 )); [ $s -lt 1 ] && s=1
  i=0
  while [ $i -lt 60 ]; do
    set -- $(geometry "$win")
    # (On a 640x480 screen the window is as large as the screen.)
    [ "$3" -eq $((640 * s)) ] && [ "$4" -eq $((480 * s)) ] &&
      { [ "$*" != "0 0 $sw $sh" ] || [ "$3x$4" = "${sw}x$sh" ]; } && break
    [ "$wm" = openbox ] && [ "${sw}x$sh" = 640x480 ] && [ "$*" != "0 0 $sw $sh" ] && [ $i -gt 10 ] && break
    sleep 0.05; i=$((i+1))
  done
  if ! { [ "$3" -eq $((640 * s)) ] && [ "$4" -eq $((480 * s)) ]; } &&
     ! { [ "$wm" = openbox ] && [ "${sw}x$sh" = 640x480 ]; }; then
    fail "window is ${3}x${4}, not $((640 * s))x$((480 * s))"
  fi
  fit "$@"
}
alt_enter() {
  xdotool windowfocus "$win" 2>/dev/null
  xdotool key alt+Return
}

start() {
  rule=fit
  case " $* " in *" --scale=integer "*) rule=integer ;; esac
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

# Whole multiples only, where they differ from the fit.
if [ $(( sw * 3 )) -ne $(( sh * 4 )) ] || [ $(( sw % 640 )) -ne 0 ]; then
  start --scale=integer
  expect_picture full-integer full
  stop
fi
EOS
chmod +x "$work/drive.sh"
export SDL_AUDIODRIVER=dummy exe check shots size wm work twmrc
status=0
# -noreset: the server must outlive the first run of the program for the second to connect.
xvfb-run -a -s "-noreset -screen 0 ${size}x24" "$work/drive.sh" || status=$?
# Standard error holds only the program's own lines: none on a good run.
if [ -s "$work/out.txt" ]; then echo "the program printed:"; cat "$work/out.txt"; status=1; fi
exit $status
