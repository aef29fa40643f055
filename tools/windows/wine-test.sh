#!/bin/sh
# The Windows executable end to end under Wine, in a real X window under Xvfb. It must start, write
# its eleven files, present frames, end on Escape with status 0 and leave its working directory as
# it was. Screenshots of the decrunch bars and of a later scene are kept.
#   wine-test.sh <qvvororeve1.exe> <screenshot-dir> [normal|failure] [wine-prefix-dir]
# With "failure", a directory named topaz.fon blocks the first file write: the error box must show
# the create error for the file's full Windows path, be answered, the window then waits idle until
# Escape and the directory is left as it was.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
shots=$(realpath -m "$2")
mode=${3:-normal}
prefix=$(realpath -m "${4:-${TMPDIR:-/tmp}/qv-wine-desktop}")
mkdir -p "$shots"
rm -f "$shots"/*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch MOD01.mod   # a file of another name must survive
[ "$mode" = failure ] && mkdir -p topaz.fon/in-the-way
before=$(ls -A)

# Make the prefix first (its first use takes a while), outside the timed part.
"$here/wine-run.sh" "$prefix" cmd.exe /c exit 0 >/dev/null 2>&1 || true

cat > "$work/drive.sh" <<EOS
#!/bin/sh
set -u
cd "$work"
# A Wine server left from another X display would draw on that one: start this prefix's afresh.
WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null
# The message box's text is traced by Wine's window channel: the text it is created with.
WINEDEBUG=trace+win "$here/wine-run.sh" "$prefix" "$exe" > "$work/out.txt" 2> "$work/wine.txt" &
pid=\$!
shot() { import -window root "$shots/\$1.png" 2>/dev/null; }
fail() { echo "\$*"; kill \$pid 2>/dev/null; exit 1; }
# Top-level windows with the program's title, newest last.
windows() { xwininfo -root -tree | awk '/"QVVororEve1"/ {print \$1}'; }
i=0
while [ \$i -lt 300 ] && [ -z "\$(windows)" ]; do sleep 0.1; i=\$((i+1)); done
[ -n "\$(windows)" ] || fail "no window appeared"
if [ "$mode" = failure ]; then
  # The error box comes first: the window stays hidden until the start-up is over. Without a
  # window manager Wine gives the box no keyboard focus, so its button is clicked.
  sleep 1; shot error-box
  box=\$(windows | head -n 1)
  eval \$(xdotool getwindowgeometry --shell "\$box")
  xdotool mousemove \$((X + WIDTH / 2)) \$((Y + HEIGHT - 17)) click 1
  i=0
  while [ \$i -lt 100 ] && ! xwininfo -root -tree | grep -q '"QVVororEve1".* 640x480+0+0'; do sleep 0.1; i=\$((i+1)); done
  sleep 1; shot idle-window
  xwininfo -root -tree | grep -q '"QVVororEve1".* 640x480+0+0' || fail "no window after the error box"
  [ -e "$work/MOD02.mod" ] && fail "files written despite the failure"
else
  sleep 1.5; shot decrunch
  for f in topaz.fon MOD01.xm MOD02.mod MOD03.mod MOD04.mod MOD05.mod MOD06.mod MOD07.mod MOD08.mod \
           MOD09.mod MOD10.mod; do
    [ -f "$work/\$f" ] || fail "missing \$f while running"
  done
  sleep 11.5; shot later
fi
win=\$(windows | head -n 1)
xdotool windowfocus "\$win" 2>/dev/null || true
sleep 0.2
xdotool key Escape
i=0
while [ \$i -lt 150 ] && kill -0 \$pid 2>/dev/null; do sleep 0.1; i=\$((i+1)); done
if kill -0 \$pid 2>/dev/null; then echo "still running after Escape"; kill -9 \$pid; exit 1; fi
wait \$pid
status=\$?
WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -w 2>/dev/null
exit \$status
EOS
chmod +x "$work/drive.sh"
status=0
xvfb-run -a -s "-screen 0 640x480x24" "$work/drive.sh" || status=$?
cat "$work/out.txt" 2>/dev/null || true
mv wine.txt "$shots/wine-trace.txt"
rm -f drive.sh out.txt
[ $status -eq 0 ] || { grep -v -e ':trace:win:' "$shots/wine-trace.txt" | tail -20; echo "exit status $status"; exit 1; }
# Wine's trace quotes the text as a C string: \\ for a backslash, \" for a quote.
box_text=$(sed -n 's/.*:trace:win:.*L"\(Cannot create file \([^"\\]\|\\.\)*\)".*/\1/p' "$shots/wine-trace.txt" |
  head -n 1 | sed -e 's/\\"/"/g' -e 's/\\\\/\\/g')
after=$(ls -A)
[ "$after" = "$before" ] || { echo "directory changed: before [$before], after [$(echo $after)]"; exit 1; }
if [ "$mode" = normal ]; then
  # The decrunch bars are many colours, row by row; the later scene is a picture, not bars.
  colours=$(convert "$shots/decrunch.png" -format '%k' info:)
  [ "$colours" -gt 20 ] || { echo "decrunch screenshot shows $colours colours"; exit 1; }
  rows() { convert "$1" -crop 640x1 +repage -format '%[fx:standard_deviation==0]\n' info: | grep -c 1 || true; }
  bars=$(rows "$shots/decrunch.png")
  later=$(rows "$shots/later.png")
  [ "$bars" -gt 400 ] || { echo "decrunch screenshot: only $bars of 480 rows are one colour"; exit 1; }
  [ "$later" -lt 240 ] || { echo "later screenshot: $later of 480 rows are one colour, still bars?"; exit 1; }
else
  # Wine writes the drive letter of the Linux root as Z:.
  dir=$(printf 'Z:%s' "$work" | tr / '\\')
  expected="Cannot create file \"$dir\\topaz.fon\". Access denied."
  [ -n "$box_text" ] || { echo "no error box text in Wine's trace"; exit 1; }
  printf "box text: %s\n" "$box_text"
  [ "$box_text" = "$expected" ] || { printf "expected box text: %s\n" "$expected"; exit 1; }
fi
echo "ok ($mode)"
