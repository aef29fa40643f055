# shellcheck shell=sh
# Sourced by the cross builds' scripts (tools/windows and tools/web, build.sh and build-deps.sh):
# their command lines, the dependencies fetched from Debian's source packages and built once behind
# a stamp, and the build machine's native generators. The caller sets `root` (the tree) and `here`
# (its own folder) first; the functions set variables that the caller reads.
# shellcheck disable=SC2034,SC2154
cross_helper=$root/tools/common/cross-build.sh
now() { date +%s; }
elapsed() { echo $(($(now) - $1)); }

# ---- build.sh ----

# build.sh [--host NATIVE_BUILD_DIR] [--jobs N] [--deps-jobs N] [BUILD_DIR]; $1 is BUILD_DIR's
# default. Sets host, jobs, deps_jobs and build (made, and absolute).
cross_build_args() {
  default=$1
  shift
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
  build=${1:-$default}
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
}

# cross_need_tools KIND TOOL...: every TOOL on the PATH, else the install-deps.sh KIND that brings it.
cross_need_tools() {
  kind=$1
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "build.sh: $tool missing (tools/install-deps.sh $kind)" >&2; exit 1; }
  done
}

# cross_build CONFIGURE TARGET...: the dependencies (build-deps.sh beside the caller, into
# BUILD_DIR/deps), the native generators' TARGETs, then the program, configured into BUILD_DIR by
# the caller's function CONFIGURE (host names the native build then). The generators run on the
# build machine: the native build --host named, else one of its own in BUILD_DIR/host. Sets
# deps_time, host_time and program_time (seconds).
cross_build() {
  configure=$1
  shift
  start=$(now)
  "$here/build-deps.sh" "$build/deps" "$deps_jobs"
  deps_time=$(elapsed "$start")

  start=$(now)
  if [ -z "$host" ]; then
    host=$build/host
    [ -f "$host/CMakeCache.txt" ] || cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  host=$(cd "$host" && pwd)
  cmake --build "$host" -j "$jobs" --target "$@"
  host_time=$(elapsed "$start")

  start=$(now)
  "$configure" >/dev/null
  cmake --build "$build" -j "$jobs"
  program_time=$(elapsed "$start")
}

# ---- build-deps.sh ----

# build-deps.sh [--refresh] <deps-dir> [jobs]. Sets refresh, deps (made, and absolute), jobs and
# prefix (made: where the libraries are installed).
cross_deps_args() {
  refresh=no
  [ "${1:-}" = --refresh ] && { refresh=yes; shift; }
  deps=$(mkdir -p "$1" && cd "$1" && pwd)
  jobs=${2:-2}
  prefix=$deps/prefix
  mkdir -p "$prefix" "$deps/build"
}

# The unpacked sources of SDL2 and libopenmpt: those of an earlier fetch, fetched again when one is
# missing or with --refresh. Sets sdl_src and mpt_src.
cross_sources() {
  if [ "$refresh" = yes ] || ! sources=$(cross_fetched); then
    sources=$("$root/tools/common/fetch-sources.sh" "$deps" libsdl2 libopenmpt)
  fi
  sdl_src=$(cross_source_of libsdl2)
  mpt_src=$(cross_source_of libopenmpt)
}

# "package dir" per line for what an earlier fetch unpacked; fails when a package is missing.
cross_fetched() {
  for pkg in libsdl2 libopenmpt; do
    found=""
    for mark in "$deps/src/$pkg"-*/.fetched-*; do
      [ -e "$mark" ] && { found=$(dirname "$mark"); break; }
    done
    [ -n "$found" ] || return 1
    echo "$pkg $found"
  done
}

cross_source_of() { printf '%s\n' "$sources" | awk -v p="$1" '$1 == p {print $2}'; }

# A stamp says a library was built from that source by that recipe (the caller sets `recipe`: what
# the build depends on besides the source's version).
cross_stamp_ok() { [ -f "$prefix/.built-$1-$(basename "$2")-$recipe" ]; }
cross_stamp_set() { rm -f "$prefix"/.built-"$1"-*; touch "$prefix/.built-$1-$(basename "$2")-$recipe"; }

# cross_dep NAME LABEL SOURCE STEP: builds one library from SOURCE with the caller's function STEP
# (in the fresh folder <deps>/build/NAME, its output in <deps>/build/NAME.log), unless its stamp
# says it is built already.
cross_dep() {
  cross_stamp_ok "$1" "$3" && return 0
  start=$(now)
  echo "build-deps: $2 from $(basename "$3")" >&2
  rm -rf "$deps/build/$1"
  mkdir -p "$deps/build/$1"
  "$4" >"$deps/build/$1.log" 2>&1 || { tail -40 "$deps/build/$1.log" >&2; exit 1; }
  cross_stamp_set "$1" "$3"
  echo "build-deps: $2 built in $(elapsed "$start") s" >&2
}

# cross_sdl2 WRAPPER OPTION...: SDL2 configured by cmake under WRAPPER (env, or a toolchain's own
# such as emcmake) into <deps>/build/sdl2, built and installed into the prefix. Only what the
# program uses, all static; the OPTIONs add the build's own.
cross_sdl2() {
  wrapper=$1
  shift
  "$wrapper" cmake -S "$sdl_src" -B "$deps/build/sdl2" -G "Unix Makefiles" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF "$@" &&
    cmake --build "$deps/build/sdl2" -j "$jobs" && cmake --install "$deps/build/sdl2"
}

# cross_openmpt CONFIGURE_WRAPPER MAKE_WRAPPER OPTION...: libopenmpt's configure run under
# CONFIGURE_WRAPPER in <deps>/build/openmpt, then make under MAKE_WRAPPER. The library alone: no
# player, no examples, none of the optional decoders (the intro's tunes are plain XM and MOD files).
cross_openmpt() (
  configure_wrapper=$1
  make_wrapper=$2
  shift 2
  cd "$deps/build/openmpt" &&
    "$configure_wrapper" "$mpt_src/configure" --prefix="$prefix" \
      --enable-static --disable-shared --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
      --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
      --without-sdl2 --without-sndfile --without-flac "$@" &&
    "$make_wrapper" make -j "$jobs" && "$make_wrapper" make install
)
