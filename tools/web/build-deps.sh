#!/bin/sh
# Cross-builds SDL2 and libopenmpt for the browser (emscripten, wasm32) as static libraries into
# <deps>/prefix, from Debian's source packages (tools/windows/fetch-sources.sh). Fetched sources and
# finished libraries are kept and reused: nothing is fetched or built again until this script or the
# emscripten version changes, or --refresh asks for bookworm's current source packages.
#   build-deps.sh [--refresh] <deps-dir> [jobs]
set -eu
refresh=no
[ "${1:-}" = --refresh ] && { refresh=yes; shift; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
deps=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-2}
prefix=$deps/prefix
. "$here/env.sh"
mkdir -p "$prefix" "$deps/build"

# What a stamp depends on besides the source version: this script and the compiler.
recipe=$({ cat "$0" "$here/env.sh"; emcc --version 2>/dev/null | head -n 1; } | md5sum | cut -c1-12)

fetched() {
  for pkg in libsdl2 libopenmpt; do
    dir=$(ls -d "$deps/src/$pkg"-*/.fetched-* 2>/dev/null | head -n 1)
    [ -n "$dir" ] || return 1
    echo "$pkg $(dirname "$dir")"
  done
}
if [ $refresh = yes ] || ! sources=$(fetched); then
  sources=$("$root/tools/windows/fetch-sources.sh" "$deps" libsdl2 libopenmpt)
fi
src_of() { printf '%s\n' "$sources" | awk -v p="$1" '$1 == p {print $2}'; }
sdl_src=$(src_of libsdl2)
mpt_src=$(src_of libopenmpt)

stamp_ok() { [ -f "$prefix/.built-$1-$(basename "$2")-$recipe" ]; }
stamp_set() { rm -f "$prefix"/.built-"$1"-*; touch "$prefix/.built-$1-$(basename "$2")-$recipe"; }
elapsed() { echo $(( $(date +%s) - $1 )); }

if ! stamp_ok sdl2 "$sdl_src"; then
  start=$(date +%s)
  echo "build-deps: SDL2 from $(basename "$sdl_src")" >&2
  rm -rf "$deps/build/sdl2"
  # What the program uses from SDL: video (the canvas), events, audio (Web Audio), timers. No
  # threads (the browser build runs on the page's one thread), no joystick, sensors, GL ES.
  emcmake cmake -S "$sdl_src" -B "$deps/build/sdl2" -G "Unix Makefiles" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$QV_EMULATOR" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_OPENGL=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
    -DSDL_FILESYSTEM=OFF >"$deps/build/sdl2.log" 2>&1 ||
    { tail -40 "$deps/build/sdl2.log" >&2; exit 1; }
  { cmake --build "$deps/build/sdl2" -j "$jobs" && cmake --install "$deps/build/sdl2"; } \
    >>"$deps/build/sdl2.log" 2>&1 || { tail -40 "$deps/build/sdl2.log" >&2; exit 1; }
  stamp_set sdl2 "$sdl_src"
  echo "build-deps: SDL2 built in $(elapsed "$start") s" >&2
fi

if ! stamp_ok openmpt "$mpt_src"; then
  start=$(date +%s)
  echo "build-deps: libopenmpt from $(basename "$mpt_src")" >&2
  rm -rf "$deps/build/openmpt"
  mkdir -p "$deps/build/openmpt"
  # The library alone, as for the Windows build. No --host: emconfigure sets the compilers, and the
  # package's config.sub knows no wasm32-unknown-emscripten.
  (cd "$deps/build/openmpt" &&
    emconfigure "$mpt_src/configure" --prefix="$prefix" CXXFLAGS="-Os" CFLAGS="-Os" \
      --enable-static --disable-shared --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
      --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
      --without-sdl2 --without-sndfile --without-flac &&
    emmake make -j "$jobs" && emmake make install) >"$deps/build/openmpt.log" 2>&1 ||
    { tail -40 "$deps/build/openmpt.log" >&2; exit 1; }
  stamp_set openmpt "$mpt_src"
  echo "build-deps: libopenmpt built in $(elapsed "$start") s" >&2
fi
