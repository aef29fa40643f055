# shellcheck shell=sh
# Checks shared by the installed-tree and Debian package tests (sourced, POSIX sh).
# The caller sets `scratch` (a folder of its own that it removes) before calling them.
# shellcheck disable=SC2154

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh installs it)"; exit 1; }
  done
}
finish() {
  [ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
  echo "all checks passed"
  exit 0
}

# The width and height of a PNG file, from its header chunk.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# check_tree <root> <usr> <expected list> <installed prefix> <version>
# The files under <root>/<usr> (root: the folder the tree is in; usr: the prefix inside it, such as
# "usr") must be exactly those of the list, with their modes, and each must say what it should:
# <installed prefix> is where the tree runs from (the desktop entry's paths begin with it).
check_tree() {
  root=$1 usr=$2 expected=$3 installed=$4 version=$5
  prefix=$root/$usr
  (cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort > "$scratch/files.txt"
  diff -u "$expected" "$scratch/files.txt" > "$scratch/files.diff" ||
    fail "installed files differ from $(basename "$expected"):
$(cat "$scratch/files.diff")"
  find "$prefix" -type l | grep -q . && fail "links installed: $(find "$prefix" -type l)"

  # Programs are executable by everyone, data files readable by everyone and executable by no one.
  while read -r f; do
    [ -e "$prefix/$f" ] || continue
    mode=$(stat -c %a "$prefix/$f")
    case $f in
    bin/* | libexec/*) want=755 ;;
    *) want=644 ;;
    esac
    [ "$mode" = "$want" ] || fail "$f has mode $mode, expected $want"
  done < "$expected"

  "$prefix/bin/qvvororeve1" --version | grep -q "^qvvororeve1 $version (" ||
    fail "qvvororeve1 --version: $("$prefix/bin/qvvororeve1" --version 2>&1)"

  desktop=$prefix/share/applications/org.qvvororeve1.QVVororEve1.desktop
  if [ -f "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate says: $out"
    grep -qx "Exec=$installed/libexec/qvvororeve1/qvvororeve1-launcher" "$desktop" ||
      fail "desktop entry starts $(grep '^Exec=' "$desktop"), not the launcher under $installed"
    grep -qx "Icon=org.qvvororeve1.QVVororEve1" "$desktop" || fail "desktop entry names another icon"
  fi

  metainfo=$prefix/share/metainfo/org.qvvororeve1.QVVororEve1.metainfo.xml
  if [ -f "$metainfo" ]; then
    out=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    grep -q "<release version=\"$version\" date=\"....-..-..\"" "$metainfo" || fail "metainfo names no release $version"
  fi
  # The tree as a whole: the metainfo's desktop entry and icon are there and agree with it.
  if [ "$usr" = usr ]; then
    out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $out"
  fi

  for page in man6/qvvororeve1.6 man1/qvvororeve1-capture.1; do
    file=$prefix/share/man/$page.gz
    [ -f "$file" ] || continue
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 > "$scratch/page.txt")
    [ -z "$warnings" ] || fail "man -l $page: $warnings"
    grep -q "^NAME" "$scratch/page.txt" || fail "man -l $page shows no NAME section"
    grep -q "QVVororEve1 $version" "$scratch/page.txt" || fail "man page $page names no version $version"
  done

  for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/org.qvvororeve1.QVVororEve1.png
    [ -f "$icon" ] || continue
    [ "$(png_size "$icon")" = "${size}x$size" ] || fail "icon in ${size}x$size is $(png_size "$icon")"
  done
}

# run_launcher <launcher> <folder the runs' folders appear in> <label> [VAR=value ...]
# Starts the launcher under Xvfb from an empty home folder with the variables given, waits for the
# intro's files in a new folder inside the given one, takes a screenshot, quits with Escape; the
# intro must end with status 0, its run folder must be gone and the home folder must stay empty.
run_launcher() {
  launcher=$1 runs=$2 label=$3
  shift 3
  home=$scratch/home-$label
  mkdir -p "$home" "$runs"
  cat > "$scratch/drive-$label.sh" <<EOS
#!/bin/sh
set -u
cd "$home"
env $* HOME="$home" SDL_AUDIODRIVER=dummy "$launcher" > "$scratch/out-$label.txt" 2>&1 &
pid=\$!
i=0
while [ \$i -lt 200 ] && ! ls "$runs"/*/MOD10.mod > /dev/null 2>&1; do sleep 0.1; i=\$((i+1)); done
ls "$runs"/*/MOD10.mod > /dev/null 2>&1 || { echo "no run folder with the intro's files in $runs"; kill \$pid; exit 1; }
ls "$runs"/*/ > "$scratch/files-$label.txt"
sleep 1
import -window root "$scratch/$label.png" 2>/dev/null
i=0
while [ \$i -lt 20 ] && kill -0 \$pid 2>/dev/null; do
  win=\$(xwininfo -root -tree | awk '/"QVVororEve1"/ {print \$1}' | tail -n 1)
  [ -n "\$win" ] && xdotool windowfocus "\$win" 2>/dev/null
  xdotool key Escape
  j=0
  while [ \$j -lt 10 ] && kill -0 \$pid 2>/dev/null; do sleep 0.1; j=\$((j+1)); done
  i=\$((i+1))
done
if kill -0 \$pid 2>/dev/null; then echo "still running after Escape"; kill \$pid; exit 1; fi
wait \$pid
EOS
  chmod +x "$scratch/drive-$label.sh"
  status=0
  xvfb-run -a -s "-noreset -screen 0 640x480x24" "$scratch/drive-$label.sh" || status=$?
  [ $status -eq 0 ] || fail "$label: launcher ended with status $status: $(cat "$scratch/out-$label.txt" 2>/dev/null)"
  [ -z "$(ls -A "$home")" ] || fail "$label: the home folder got files: $(ls -A "$home")"
  [ -z "$(ls -A "$runs" 2>/dev/null)" ] || fail "$label: run folder left behind: $(ls -A "$runs")"
  grep -qx topaz.fon "$scratch/files-$label.txt" || fail "$label: no topaz.fon in the run folder"
  if [ -f "$scratch/$label.png" ]; then
    colours=$(convert "$scratch/$label.png" -format '%k' info: 2>/dev/null || echo 0)
    [ "$colours" -gt 20 ] || fail "$label: the screenshot shows $colours colours, not the show"
  fi
}
