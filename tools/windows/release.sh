#!/bin/sh
# The release archive in one command: builds the Windows executables (build.sh, same options) and
# packs the intro and the capture program with README.TXT and FILE_ID.DIZ into
# BUILD_DIR/release/qvvororeve1-win64.zip.
#   release.sh [--host NATIVE_BUILD_DIR] [--jobs N] [--deps-jobs N] [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$here/build.sh" "$@"
build=$root/build-windows
while [ $# -gt 0 ]; do
  case $1 in
  --host | --jobs | --deps-jobs) shift 2 ;;
  *) build=$1; shift ;;
  esac
done
build=$(cd "$build" && pwd)
zip=$("$here/package.sh" "$build/app/qvvororeve1.exe" "$build/tools/capture/qvvororeve1-capture.exe" \
  "$build/release/qvvororeve1-win64.zip")
echo "release.sh: $zip, $(stat -c %s "$zip") bytes"
