#!/bin/sh
# Cross-builds SDL2 and libopenmpt for 64-bit Windows as static libraries into <deps>/prefix, from
# Debian's source packages (fetch-sources.sh). Fetched sources and finished libraries are kept and
# reused: nothing is fetched or built again until this script or the toolchain file changes, or
# --refresh asks for bookworm's current source packages.
#   build-deps.sh [--refresh] <deps-dir> [jobs]
set -eu
refresh=no
[ "${1:-}" = --refresh ] && { refresh=yes; shift; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
deps=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-2}
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
mkdir -p "$prefix" "$deps/build"

# What a stamp depends on besides the source version: this script and the toolchain file.
recipe=$(cat "$0" "$toolchain" | md5sum | cut -c1-12)

# The unpacked sources of an earlier fetch, "package dir" per line; fetched when one is missing.
fetched() {
  for pkg in libsdl2 libopenmpt; do
    dir=$(ls -d "$deps/src/$pkg"-*/.fetched-* 2>/dev/null | head -n 1)
    [ -n "$dir" ] || return 1
    echo "$pkg $(dirname "$dir")"
  done
}
if [ $refresh = yes ] || ! sources=$(fetched); then
  sources=$("$here/fetch-sources.sh" "$deps" libsdl2 libopenmpt)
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
  # Only what the program uses from SDL, all static: video, events, audio, timers, message boxes.
  cmake -S "$sdl_src" -B "$deps/build/sdl2" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF >"$deps/build/sdl2.log" 2>&1 ||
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
  # The library alone: no player, no examples, none of the optional decoders (the intro's tunes
  # are plain XM and MOD files).
  (cd "$deps/build/openmpt" &&
    "$mpt_src/configure" --host=$triple --prefix="$prefix" \
      CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib \
      CXXFLAGS="-O2" CFLAGS="-O2" \
      --enable-static --disable-shared --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
      --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
      --without-sdl2 --without-sndfile --without-flac &&
    make -j "$jobs" && make install) >"$deps/build/openmpt.log" 2>&1 ||
    { tail -40 "$deps/build/openmpt.log" >&2; exit 1; }
  stamp_set openmpt "$mpt_src"
  echo "build-deps: libopenmpt built in $(elapsed "$start") s" >&2
fi
