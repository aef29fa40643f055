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
# shellcheck source=../common/cross-build.sh
. "$root/tools/common/cross-build.sh"
cross_build_args "$root/build-web" "$@"
cross_need_tools web emcc emcmake cmake make node
# shellcheck source=env.sh
. "$here/env.sh"

configure() {
  emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR="$QV_EMULATOR" \
    -DQV_WEB_PREFIX="$build/deps/prefix" -DQV_HOST_BUILD_DIR="$host"
}
# The generators run on the build machine (under node one picture came out different in two
# pixels); the headless harness makes the reference frames of the browser test.
cross_build configure media show_harness pack_media

site=$build/site
wasm=$(stat -c %s "$site/qvvororeve1.wasm")
wire=$(for f in "$site"/*; do gzip -9 -c "$f" | wc -c; done | awk '{s += $1} END {print s}')
echo "build.sh: $site, wasm $wasm bytes, $wire bytes gzipped; dependencies ${deps_time} s," \
  "native generators ${host_time} s, program ${program_time} s"
