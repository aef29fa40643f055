#!/bin/sh
# The Windows executable end to end under Wine, in a real X window under Xvfb (640x480x24).
#   wine-test.sh <qvvororeve1.exe> <screenshot-dir> <mode> <wine-prefix-dir>
# normal      it starts, writes its eleven files, presents frames (a screenshot of the decrunch
#             bars, then one of the ball stage), ends on Escape with status 0 and leaves its
#             working directory as it was;
# close       the same start, then the window's close request (taskkill without /f, as Windows
#             sends it) ends it through the normal shut-down, status 0, directory as it was;
# blocked     a directory named topaz.fon blocks the first file write;
# unwritable  the working directory cannot be written at all;
#             in both, the error box shows the create error for the font file's full Windows
#             path and the system's cause, is answered, the window then waits idle until Escape
#             (status 1: the start failed), and the directory is left as it was.
# Every wait polls with a generous limit, so a busy machine only makes it slower. Exit status 77:
# the case cannot be set up here (no way to make a directory unwritable).
set -eu
here=$(dirname "$(realpath "$0")")
# shellcheck source-path=SCRIPTDIR source=../../tests/support/x11.sh
. "$here/../../tests/support/x11.sh"

# Screenshot checks, on a quarter-size sample (every fourth pixel; the bars are 10 rows high).
# Rows that are one colour throughout, of 120.
uniform_rows() {
  convert "$1" -sample 160x120 -crop 160x1 +repage -format '%[fx:standard_deviation<0.0001]\n' info: |
    grep -c 1 || true
}
colours() { convert "$1" -sample 160x120 -format '%k' info:; }
# Parts per thousand of strongly red pixels: the checkered balls (the pictures before have none).
red_permille() { convert "$1" -sample 160x120 -fx 'r>0.7&&g<0.3&&b<0.3' -format '%[fx:round(mean*1000)]' info:; }
is_bars() { [ "$(colours "$1")" -gt 20 ] && [ "$(uniform_rows "$1")" -gt 100 ]; }
is_ball_stage() { [ "$(uniform_rows "$1")" -lt 60 ] && [ "$(red_permille "$1")" -ge 3 ]; }

# The drive's own steps (called through the helpers' polls and retries).
# shellcheck disable=SC2317
{
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  # The program's full-screen window (its error box has the same title).
  main_window() { x11_tree | awk '/"QVVororEve1".* 640x480\+0\+0/ {print $1; exit}'; }
  all_files() {
    for f in topaz.fon MOD01.xm MOD02.mod MOD03.mod MOD04.mod MOD05.mod MOD06.mod MOD07.mod MOD08.mod \
      MOD09.mod MOD10.mod; do
      [ -f "$f" ] || return 1
    done
  }
  has_pixels() { [ "$(colours "$1")" -gt 2 ]; }
  box_up() { grep -q 'L"Cannot create file' "$logs/wine.txt" && [ -n "$(x11_windows QVVororEve1)" ] && has_pixels "$1"; }
  box_gone() { [ -n "$(main_window)" ]; }
  click_box() {
    box=$(x11_windows QVVororEve1 | head -n 1)
    [ -n "$box" ] && [ "$box" != "$(main_window)" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$box")"
    # With common controls 6 (the manifest) the button sits at the right end of the box's bottom
    # row, 47 pixels in from its edge to its middle.
    xdotool mousemove $((X + WIDTH - 47)) $((Y + HEIGHT - 17)) click 1
  }
  quit_request() {
    if [ "$mode" = close ]; then
      "$here/wine-run.sh" "$prefix" taskkill.exe /im qvvororeve1.exe >/dev/null 2>&1
    else
      win=$(main_window)
      if [ -n "$win" ]; then x11_key "$win" Escape; else xdotool key Escape 2>/dev/null; fi
    fi
  }
}

# The program driven in the Xvfb of x11_start; runs in a subshell whose status is the program's,
# or 1 with a message.
drive() {
  # Left over from a run on another X display, the prefix's Wine server would draw there.
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  cd "$work"
  if [ "$mode" = blocked ] || [ "$mode" = unwritable ]; then
    # Wine's window channel traces the text each window is created with: the box's text.
    WINEDEBUG=trace+win "$here/wine-run.sh" "$prefix" "$exe" >"$logs/out.txt" 2>"$logs/wine.txt" &
  else
    "$here/wine-run.sh" "$prefix" "$exe" >"$logs/out.txt" 2>"$logs/wine.txt" &
  fi
  pid=$!
  X11_WATCH_PID=$pid
  fail() {
    echo "$*"
    kill "$pid" 2>/dev/null
    exit 1
  }

  case $mode in
  normal | close)
    x11_wait_shot 120 "the decrunch bars" "$shots/decrunch.png" is_bars || fail "no decrunch bars on the screen"
    all_files || fail "the eleven files are not all there while it runs: $(find . -mindepth 1 -maxdepth 1 -printf '%f ')"
    ;;
  blocked | unwritable)
    x11_wait_shot 120 "the error box" "$shots/error-box.png" box_up || fail "no error box"
    # Without a window manager Wine gives the box no keyboard focus: its button is clicked, again if
    # the box is still there a while later.
    x11_retry 100 "the error box to close" click_box box_gone 20 || fail "the error box was not answered"
    x11_wait_viewable "$(main_window)" || fail "the window after the error box never showed"
    x11_shot "$shots/idle-window.png" || true
    if [ -e MOD02.mod ]; then fail "files written despite the failure"; fi
    ;;
  esac

  if [ "$mode" = normal ]; then
    x11_wait_shot 240 "the ball stage" "$shots/later.png" is_ball_stage || fail "the ball stage never showed"
  fi

  # Quit: Escape to the main window, or the close request; again until it ends (a busy machine
  # may take a moment to map the window and give it the focus).
  X11_WATCH_PID=
  if ! x11_retry 90 "the program to end on the quit request" quit_request ended; then
    kill -9 "$pid"
    echo "still running after the quit"
    exit 1
  fi
  status=0
  wait "$pid" || status=$?
  WINEPREFIX="$prefix" timeout 60 /usr/lib/wine/wineserver64 -w 2>/dev/null || true
  # After the error box the program ends with status 1, the start having failed.
  case $mode in
  blocked | unwritable)
    [ $status -eq 1 ] || { echo "ended with status $status after the error box, not 1"; exit 1; }
    exit 0
    ;;
  esac
  exit $status
}

exe=$(realpath "$1")
shots=$(realpath -m "$2")
mode=$3
prefix=$(realpath -m "$4")
case $mode in normal | close | blocked | unwritable) ;; *) echo "unknown mode $mode" >&2; exit 2 ;; esac
mkdir -p "$shots"
rm -f "$shots"/*.png "$shots"/wine-trace.txt
logs=$(mktemp -d)
work=$logs/run
mkdir "$work"
locked=no
cleanup() {
  x11_stop
  [ $locked = yes ] && chattr -i "$work" 2>/dev/null
  chmod u+w "$work" 2>/dev/null
  rm -rf "$logs"
}
trap cleanup EXIT
touch "$work/MOD01.mod" # a file of another name must survive
case $mode in
blocked) mkdir -p "$work/topaz.fon/in-the-way" ;;
unwritable)
  # The immutable attribute stops even root; without the privilege for it, the permission bits
  # stop everyone else.
  if chattr +i "$work" 2>/dev/null; then
    locked=yes
  elif [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$work"
  else
    echo "no way to make a directory unwritable here"
    exit 77
  fi
  ;;
esac
before=$(ls -A "$work")

# Make the prefix first (its first use takes a while), before the windowed run.
"$here/wine-run.sh" "$prefix" cmd.exe /c exit 0 >/dev/null 2>&1 || true

x11_start 640x480x24
status=0
(drive) || status=$?
x11_stop
cat "$logs/out.txt" 2>/dev/null || true
[ -f "$logs/wine.txt" ] && cp "$logs/wine.txt" "$shots/wine-trace.txt"
if [ $status -ne 0 ]; then
  grep -v -e ':trace:win:' "$logs/wine.txt" 2>/dev/null | tail -20
  echo "exit status $status"
  exit 1
fi
after=$(ls -A "$work")
[ "$after" = "$before" ] || { echo "directory changed: before [$(echo "$before" | tr '\n' ' ')], after [$(echo "$after" | tr '\n' ' ')]"; exit 1; }

case $mode in
blocked | unwritable)
  # Wine's trace quotes the text as a C string: \\ for a backslash, \" for a quote, \r and \n for
  # the line breaks of the box's wrapped text. The blanks at a break are dropped there, so the text
  # is compared without its blanks and breaks.
  box_text=$(sed -n 's/.*:trace:win:WIN_CreateWindowEx L"\(Cannot create file\([^"\\]\|\\.\)*\)".*/\1/p' \
    "$logs/wine.txt" | head -n 1 |
    sed -e 's/\\\\/\x01/g' -e 's/\\[rn]//g' -e 's/\\"/"/g' -e 's/\x01/\\/g' | tr -d ' ')
  # Wine names the Linux root drive Z:.
  # shellcheck disable=SC1003 # tr's backslash
  dir=$(printf 'Z:%s' "$work" | tr / '\\')
  cause="Access denied." # the folder refuses new files
  [ "$mode" = unwritable ] || cause="A folder of that name is in the way."
  expected="Cannot create file \"$dir\\topaz.fon\". $cause"
  expected=$(printf '%s' "$expected" | tr -d ' ')
  printf 'box text (without blanks): %s\n' "$box_text"
  [ "$box_text" = "$expected" ] || { printf 'expected box text: %s\n' "$expected"; exit 1; }
  ;;
esac
echo "ok ($mode)"
