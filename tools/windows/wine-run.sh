#!/bin/sh
# Runs a Windows program under Debian's wine64 in a prefix of its own, made on first use.
#   wine-run.sh <prefix-dir> <program.exe> [arguments...]
# WINEDEBUG is quiet unless the caller sets it. The prefix needs no Mono or Gecko, so Wine does not
# offer to install them.
set -eu
prefix=$(realpath -m "$1")
shift
export WINEPREFIX="$prefix" WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
[ -x "$WINELOADER" ] || { echo "wine-run: $WINELOADER missing (Debian package wine64)" >&2; exit 1; }
mkdir -p "$(dirname "$prefix")"
# Parallel first uses make the prefix once.
if [ ! -f "$prefix/system.reg" ]; then
  # shellcheck disable=SC2016 # the inner shell expands them
  flock "$prefix.lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
    "$WINELOADER" wineboot.exe --init >/dev/null 2>&1
    "$WINESERVER" -w'
fi
exec "$WINELOADER" "$@"
