#!/bin/sh
# The real executable's command line: --help and --version print and exit 0, a bad argument is one
# line on standard error and status 2. None of them opens a window or writes a file: they run here
# with no display at all, in an empty working directory that must stay empty.
#   intro_command_line.sh <qvvororeve1> <version> [<runner> ...]
# With a runner (such as tools/windows/wine-run.sh and its prefix), the executable runs under it.
set -u
exe=$(realpath "$1")
version=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ]; then
  { printf '#!/bin/sh\nexec'; for word in "$@" "$exe"; do printf " '%s'" "$word"; done; printf ' "$@"\n'; } > "$work/run"
  chmod +x "$work/run"
  exe=$work/run
fi
mkdir "$work/cwd"
cd "$work/cwd" || exit 1
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run <expected status> <expected stdout lines (or -: any, at least one)> <expected stderr lines> args...
run() {
  want_status=$1 want_out=$2 want_err=$3
  shift 3
  "$exe" "$@" > raw-out.txt 2> raw-err.txt
  status=$?
  # A Windows program ends its lines with CR LF.
  tr -d '\r' < raw-out.txt > out.txt
  tr -d '\r' < raw-err.txt > err.txt
  rm raw-out.txt raw-err.txt
  out_lines=$(wc -l < out.txt)
  err_lines=$(wc -l < err.txt)
  [ "$status" -eq "$want_status" ] || fail "$*: status $status, expected $want_status"
  if [ "$want_out" = - ]; then
    [ "$out_lines" -gt 0 ] || fail "$*: nothing on standard output"
  else
    [ "$out_lines" -eq "$want_out" ] || fail "$*: $out_lines lines on standard output, expected $want_out"
  fi
  [ "$err_lines" -eq "$want_err" ] || fail "$*: $err_lines lines on standard error, expected $want_err: $(cat err.txt)"
  left=$(find . -mindepth 1 -maxdepth 1 ! -name out.txt ! -name err.txt)
  [ -z "$left" ] || fail "$*: left behind: $left"
}

run 0 - 0 --help
grep -q '^Usage: qvvororeve1 ' out.txt || fail "--help: no usage line"
grep -q '^Photosensitivity warning: ' out.txt || fail "--help: no photosensitivity warning"
run 0 1 0 --version
grep -qx "qvvororeve1 $version (....-..-.., commit [0-9a-z]*)" out.txt || fail "--version printed: $(cat out.txt)"
run 0 1 0 -V
run 2 0 1 --bogus
grep -qx "qvvororeve1: unknown option '--bogus' (see --help)" err.txt || fail "--bogus printed: $(cat err.txt)"
run 2 0 1 extra-argument
run 2 0 1 --help=please
# A help that cannot be written is a failure, not a silent success.
"$exe" --help > /dev/full 2> /dev/null && fail "--help into a full disk: status 0"

[ $failures -eq 0 ] || exit 1
echo "command line: all cases passed"
