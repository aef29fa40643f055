#!/bin/sh
# One main-scene frame of the program natively and as WebAssembly under node, on this machine, and
# their ratio (each the median of 20 batches of 100 frames; five runs of each, alternating, and the
# median of the runs).
#   bench/web/compare.sh [NATIVE_BUILD] [WEB_BUILD]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:-$root/build}/bench/web/bench_frame_step
web=${2:-$root/build-web}/bench/bench_frame_step.js
for f in "$native" "$web"; do
  [ -f "$f" ] || { echo "compare.sh: $f missing (cmake --build the native and the web build)" >&2; exit 1; }
done
. "$root/tools/web/env.sh"
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
n=""; w=""; nc=""; wc=""
for _ in 1 2 3 4 5; do
  a=$("$native"); b=$(node "$web")
  n="$n $(echo "$a" | field frame_us)"; w="$w $(echo "$b" | field frame_us)"
  nc="$nc $(echo "$a" | field copy_us)"; wc="$wc $(echo "$b" | field copy_us)"
done
# The median of a list of numbers, each after a space.
median_of() { printf '%s\n' "$1" | tr ' ' '\n' | grep . | median; }
nm=$(median_of "$n"); wm=$(median_of "$w")
ncm=$(median_of "$nc"); wcm=$(median_of "$wc")
echo "native: $nm us a frame (copy of a frame $ncm us)"
echo "wasm:   $wm us a frame (copy of a frame $wcm us)"
echo "ratio wasm/native: $(echo "$wm $nm" | awk '{printf "%.2f", $1 / $2}')"
