#!/bin/sh
# Cross-builds SDL2 and libopenmpt for 64-bit Windows as static libraries into <deps>/prefix, from
# Debian's source packages (tools/common/fetch-sources.sh). Fetched sources and finished libraries
# are kept and reused: nothing is fetched or built again until this script, the shared helper or
# the toolchain file changes, or --refresh asks for bookworm's current source packages.
#   build-deps.sh [--refresh] <deps-dir> [jobs]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tools/common/cross-build.sh"
cross_deps_args "$@"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
recipe=$(cat "$0" "$cross_helper" "$toolchain" | md5sum | cut -c1-12)
cross_sources

# Video, events, audio, timers, message boxes.
sdl2() { cross_sdl2 env -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release; }
openmpt() {
  cross_openmpt env env --host=$triple \
    CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib CXXFLAGS="-O2" CFLAGS="-O2"
}
cross_dep sdl2 SDL2 "$sdl_src" sdl2
cross_dep openmpt libopenmpt "$mpt_src" openmpt
