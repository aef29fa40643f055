#!/bin/sh
# Runs every fuzz target for a bounded time, seeded with the project's own generated media, and
# prints executions and findings per target. Exit status 1 if any target found a crash, a leak, a
# timeout or an out-of-memory input (kept under <fuzz build>/artifacts/<target>/).
#
#   fuzz/run.sh [seconds per target, default 60] [main build dir, default build]
#
# Environment: FUZZ_BUILD (default build-fuzz), the fuzz project's build directory; the corpus
# grows in $FUZZ_BUILD/corpus/<target> from run to run. FUZZ_TARGETS limits the targets run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
build=${2:-build}
fuzz_build=${FUZZ_BUILD:-build-fuzz}
targets=${FUZZ_TARGETS:-"bmp fon fnt wave catalogue readback"}

# clang with libFuzzer and the sanitizer runtimes, besides what the main build needs.
tools/install-deps.sh fuzz

# The media come from the main build's generators.
if [ ! -f "$build/media/topaz.fon" ] || [ ! -f "$build/media/BALLANIM.bmp" ] || [ ! -f "$build/media/Plop.wav" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target media -j "${JOBS:-4}"
fi

cmake -S fuzz -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz_build" -j "${JOBS:-4}"

rm -rf "$fuzz_build/seeds"
"$fuzz_build/fuzz_seeds" "$build/media" "$fuzz_build/seeds"

max_len() {
  case $1 in
    bmp|wave|readback) echo 65536 ;;
    fon|fnt) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

summary=""
failed=0
for t in $targets; do
  corpus="$fuzz_build/corpus/$t"
  artifacts="$fuzz_build/artifacts/$t"
  log="$fuzz_build/fuzz_$t.log"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$fuzz_build/fuzz_$t" "$corpus" "$fuzz_build/seeds/$t" \
      -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  units=$(find "$corpus" -mindepth 1 -maxdepth 1 ! -name '.*' | wc -l)
  found=$(find "$artifacts" -mindepth 1 -maxdepth 1 ! -name '.*' | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    verdict="FINDINGS: $found (see $artifacts, $log)"
  else
    verdict="no crash"
  fi
  line=$(printf '%-10s %12s executions in %ss, corpus %5s, %s' "$t" "${execs:-?}" "$seconds" "$units" "$verdict")
  echo "$line"
  summary="$summary$line
"
done
echo
echo "fuzz summary:"
printf '%s' "$summary"
exit $failed
