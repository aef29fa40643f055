#!/bin/sh
# Builds the Windows executable in one go: the cross-built SDL2 and libopenmpt (once, then reused),
# the build machine's media generators (a native build), then the program with mingw-w64.
#   build.sh [--host NATIVE_BUILD_DIR] [--jobs N] [--deps-jobs N] [BUILD_DIR]
# BUILD_DIR (default build-windows) holds deps/ (sources, builds, prefix of the dependencies),
# host/ (the native generators, unless --host names an existing native build of this tree) and the
# cross build itself: BUILD_DIR/app/qvvororeve1.exe; `ctest --test-dir BUILD_DIR` runs its tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tools/common/cross-build.sh"
cross_build_args "$root/build-windows" "$@"
cross_need_tools windows x86_64-w64-mingw32-g++-posix cmake make pkg-config

configure() {
  cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQV_WINDOWS_PREFIX="$build/deps/prefix" -DQV_HOST_BUILD_DIR="$host"
}
# The headless harness is the native reference for the Windows one.
cross_build configure media show_harness qvvororeve1-capture

exe=$build/app/qvvororeve1.exe
echo "build.sh: $exe, $(stat -c %s "$exe") bytes; dependencies ${deps_time} s, native generators ${host_time} s," \
  "program ${program_time} s"
