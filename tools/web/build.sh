#!/bin/sh
# Builds the browser version in one go: SDL2 and libopenmpt built with emscripten (once, then
# reused), the build machine's media generators (a native build), then the program itself.
#   build.sh [--host NATIVE_BUILD_DIR] [--jobs N] [--deps-jobs N] [BUILD_DIR]
# BUILD_DIR (default build-web) holds deps/ (sources, builds, prefix of the dependencies), host/
# (the native generators, unless --host names an existing native build of this tree) and the
# browser build, whose BUILD_DIR/site/ is the folder to put on a web server.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
host=""
jobs=4
deps_jobs=2
while [ $# -gt 0 ]; do
  case $1 in
  --host) host=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --deps-jobs) deps_jobs=$2; shift 2 ;;
  -*) echo "usage: build.sh [--host NATIVE_BUILD_DIR] [--jobs N] [--deps-jobs N] [BUILD_DIR]" >&2; exit 2 ;;
  *) break ;;
  esac
done
build=${1:-$root/build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
for tool in emcc emcmake cmake make node; do
  command -v $tool >/dev/null || { echo "build.sh: $tool missing (tools/install-deps.sh web)" >&2; exit 1; }
done
. "$here/env.sh"
now() { date +%s; }

start=$(now)
"$here/build-deps.sh" "$build/deps" "$deps_jobs"
deps_time=$(( $(now) - start ))

# The generators run here, on the build machine (under node one picture came out different in two
# pixels); the headless harness makes the reference frames of the browser test.
start=$(now)
if [ -z "$host" ]; then
  host=$build/host
  [ -f "$host/CMakeCache.txt" ] || cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
host=$(cd "$host" && pwd)
cmake --build "$host" -j "$jobs" --target media show_harness
host_time=$(( $(now) - start ))

start=$(now)
emcmake cmake -S "$here" -B "$build" -DCMAKE_CROSSCOMPILING_EMULATOR="$QV_EMULATOR" \
  -DQV_WEB_PREFIX="$build/deps/prefix" -DQV_HOST_BUILD_DIR="$host" >/dev/null
cmake --build "$build" -j "$jobs"
program_time=$(( $(now) - start ))

site=$build/site
wasm=$(stat -c %s "$site/qvvororeve1.wasm")
wire=$(for f in "$site"/*; do gzip -9 -c "$f" | wc -c; done | awk '{s += $1} END {print s}')
echo "build.sh: $site, wasm $wasm bytes, $wire bytes gzipped; dependencies ${deps_time} s," \
  "native generators ${host_time} s, program ${program_time} s"
