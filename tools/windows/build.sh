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
build=${1:-$root/build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
for tool in x86_64-w64-mingw32-g++-posix cmake make pkg-config; do
  command -v $tool >/dev/null || { echo "build.sh: $tool missing (tools/install-deps.sh windows)" >&2; exit 1; }
done
now() { date +%s; }

start=$(now)
"$here/build-deps.sh" "$build/deps" "$deps_jobs"
deps_time=$(( $(now) - start ))

# The generators run here, on the build machine; the headless harness is the native reference for
# the Windows one.
start=$(now)
if [ -z "$host" ]; then
  host=$build/host
  [ -f "$host/CMakeCache.txt" ] || cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
host=$(cd "$host" && pwd)
cmake --build "$host" -j "$jobs" --target media show_harness qvvororeve1-capture
host_time=$(( $(now) - start ))

start=$(now)
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQV_WINDOWS_PREFIX="$build/deps/prefix" -DQV_HOST_BUILD_DIR="$host" >/dev/null
cmake --build "$build" -j "$jobs"
program_time=$(( $(now) - start ))

exe=$build/app/qvvororeve1.exe
size=$(stat -c %s "$exe")
echo "build.sh: $exe, $size bytes; dependencies ${deps_time} s, native generators ${host_time} s, program ${program_time} s"
