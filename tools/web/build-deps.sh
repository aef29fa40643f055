#!/bin/sh
# Cross-builds SDL2 and libopenmpt for the browser (emscripten, wasm32) as static libraries into
# <deps>/prefix, from Debian's source packages (tools/common/fetch-sources.sh). Fetched sources and
# finished libraries are kept and reused: nothing is fetched or built again until this script, the
# shared helper or the emscripten version changes, or --refresh asks for bookworm's current source
# packages.
#   build-deps.sh [--refresh] <deps-dir> [jobs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../common/cross-build.sh
. "$root/tools/common/cross-build.sh"
# shellcheck source=env.sh
. "$here/env.sh"
cross_deps_args "$@"
recipe=$({ cat "$0" "$cross_helper" "$here/env.sh"; emcc --version 2>/dev/null | head -n 1; } | md5sum | cut -c1-12)
cross_sources

# Video (the canvas), events, audio (Web Audio), timers. No threads (the browser build runs on the
# page's one thread), no GL, locale, misc or file system.
sdl2() {
  cross_sdl2 emcmake -DCMAKE_CROSSCOMPILING_EMULATOR="$QV_EMULATOR" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_OPENGL=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF
}
# No --host: emconfigure sets the compilers, and the package's config.sub knows no
# wasm32-unknown-emscripten. Built from a copy whose table of module loaders holds only the two
# formats the intro's tunes are in (XM and MOD): the loaders of some forty others would be a sixth
# of the page's code.
openmpt() {
  two=$deps/build/openmpt-src
  rm -rf "$two" && cp -a "$mpt_src" "$two" || return 1
  sed -i -e '/^[[:space:]]*MPT_DECLARE_FORMAT(\(XM\|MOD\))/b' -e '/^[[:space:]]*MPT_DECLARE_FORMAT(/d' \
    "$two/soundlib/Sndfile.cpp"
  [ "$(grep -c '^[[:space:]]*MPT_DECLARE_FORMAT(' "$two/soundlib/Sndfile.cpp")" = 2 ] ||
    { echo "build-deps: the module loaders' table in $two/soundlib/Sndfile.cpp is not as expected" >&2; return 1; }
  mpt_src=$two
  cross_openmpt emconfigure emmake CXXFLAGS="-Os" CFLAGS="-Os"
}
cross_dep sdl2 SDL2 "$sdl_src" sdl2
cross_dep openmpt libopenmpt "$mpt_src" openmpt
