#!/bin/sh
# `cmake --install` into a scratch prefix: exactly the expected files, each as it should be (modes,
# validators, man pages, icon sizes, versions), and the desktop entry's launcher running the
# installed intro under Xvfb in a private folder: under $XDG_RUNTIME_DIR/qvvororeve1, or without a
# runtime directory under $TMPDIR, never in the home folder it is started from.
#   check_install.sh <build dir> <expected file list> <version>
set -u
build=$1
expected=$2
version=$3
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
need cmake desktop-file-validate appstreamcli man xvfb-run xdotool xwininfo import convert
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The prefix is <scratch>/root/usr, so the tree is also a root that validate-tree reads.
prefix=$scratch/root/usr
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install failed"; finish; }
check_tree "$scratch/root" usr "$expected" "$prefix" "$version"

launcher=$prefix/libexec/qvvororeve1/qvvororeve1-launcher
runtime=$scratch/runtime
mkdir -m 700 "$runtime"
run_launcher "$launcher" "$runtime/qvvororeve1" runtime XDG_RUNTIME_DIR="$runtime"
mkdir "$scratch/tmp"
run_launcher "$launcher" "$scratch/tmp" no-runtime -u XDG_RUNTIME_DIR TMPDIR="$scratch/tmp"
# A runtime folder that is a link somewhere else is not used.
mkdir -m 700 "$scratch/runtime2" "$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$scratch/runtime2/qvvororeve1"
mkdir "$scratch/tmp2"
run_launcher "$launcher" "$scratch/tmp2" linked-runtime XDG_RUNTIME_DIR="$scratch/runtime2" TMPDIR="$scratch/tmp2"
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the launcher used a linked runtime folder"

# The launcher hands on the arguments and the intro's status.
out=$(XDG_RUNTIME_DIR=$runtime "$launcher" --version) || fail "launcher --version: status $?"
[ "$out" = "$("$prefix/bin/qvvororeve1" --version)" ] || fail "launcher --version printed: $out"
XDG_RUNTIME_DIR=$runtime "$launcher" --bogus 2> /dev/null
[ $? -eq 2 ] || fail "launcher --bogus: not the intro's status 2"
[ -z "$(ls -A "$runtime/qvvororeve1")" ] || fail "launcher left a run folder: $(ls -A "$runtime/qvvororeve1")"

# A hang-up, an interrupt or a termination to the launcher reaches the intro (here on SDL's dummy
# drivers), which ends as on Escape: the launcher ends with the intro's status for that signal, its
# run folder gone, no intro left running. (env restores the interrupt that a shell's background
# job ignores, and a hang-up this test may have been started ignoring.)
for case in HUP:129 INT:130 TERM:143; do
  name=${case%%:*} want=${case#*:}
  XDG_RUNTIME_DIR=$runtime SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    env --default-signal=INT,HUP "$launcher" > "$scratch/signal-$name.txt" 2>&1 &
  pid=$!
  i=0
  while [ $i -lt 600 ] && ! ls "$runtime"/qvvororeve1/*/MOD10.mod > /dev/null 2>&1; do sleep 0.1; i=$((i + 1)); done
  started=$(date +%s)
  kill -s "$name" "$pid"
  i=0
  while [ $i -lt 150 ] && kill -0 "$pid" 2> /dev/null; do sleep 0.1; i=$((i + 1)); done
  if kill -0 "$pid" 2> /dev/null; then
    fail "SIG$name: the launcher still runs 15 s later"
    kill -9 "$pid"
    for left in $(pgrep -f "^$prefix/bin/qvvororeve1"); do kill -9 "$left"; done
  fi
  wait "$pid"
  got=$?
  [ "$got" -eq "$want" ] || fail "SIG$name: launcher status $got, not $want: $(cat "$scratch/signal-$name.txt")"
  [ -z "$(ls -A "$runtime/qvvororeve1")" ] || fail "SIG$name: run folder left: $(ls -A "$runtime/qvvororeve1")"
  [ -z "$(pgrep -f "^$prefix/bin/qvvororeve1" || true)" ] || fail "SIG$name: the intro still runs"
  [ ! -s "$scratch/signal-$name.txt" ] || fail "SIG$name: said $(cat "$scratch/signal-$name.txt")"
  echo "SIG$name: ended with $got in $(($(date +%s) - started)) s"
done
finish
