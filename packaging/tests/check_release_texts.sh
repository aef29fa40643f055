#!/bin/sh
# The Windows release's texts name the release: its version and date, as CHANGELOG.md and
# project(VERSION) have them.
#   check_release_texts.sh <version> <date> <file> ...
set -u
version=$1 date=$2
shift 2
failures=0
for f in "$@"; do
  grep -qFw -- "$version" "$f" || { echo "FAIL: $(basename "$f") does not name version $version"; failures=$((failures + 1)); }
  grep -qFw -- "$date" "$f" || { echo "FAIL: $(basename "$f") does not name the date $date"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] || exit 1
echo "release texts name $version of $date"
