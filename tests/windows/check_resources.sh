#!/bin/sh
# An executable's resources: the version resource names the project's version, the file's own
# name and the licence, the application manifest asks for per-monitor DPI awareness and common
# controls 6, and the icon Explorer shows (the file's first icon group) holds 16, 32, 48 and 256
# pixel pictures of 32 bits; the intro also keeps its 16-colour window icon as icon 1.
#   check_resources.sh <exe> <version>
# Needs wrestool and icotool (icoutils).
set -u
exe=$1
version=$2
name=$(basename "$exe")
failures=0
fail() { echo "FAIL: $name: $*"; failures=$((failures + 1)); }
# The version resource's strings are UTF-16: each value follows its key.
strings -el "$exe" > "${TMPDIR:-/tmp}/rc-$$.txt"
value() { awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' "${TMPDIR:-/tmp}/rc-$$.txt"; }
[ "$(value FileVersion)" = "$version" ] || fail "FileVersion is '$(value FileVersion)', expected $version"
case $(value ProductVersion) in "$version ("*", commit "*")") ;; *) fail "ProductVersion is '$(value ProductVersion)'" ;; esac
[ "$(value OriginalFilename)" = "$name" ] || fail "OriginalFilename is '$(value OriginalFilename)'"
[ "$(value ProductName)" = QVVororEve1 ] || fail "ProductName is '$(value ProductName)'"
case $(value LegalCopyright) in *"the QVVororEve1 authors"*"MIT licence"*) ;; *) fail "LegalCopyright is '$(value LegalCopyright)'" ;; esac
rm -f "${TMPDIR:-/tmp}/rc-$$.txt"
manifest=$(strings -a "$exe" | sed -n '/<assembly /,/<\/assembly>/p')
[ -n "$manifest" ] || fail "no application manifest"
echo "$manifest" | grep -q '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>' || fail "manifest: no per-monitor v2 DPI awareness"
echo "$manifest" | grep -q '<dpiAware[^>]*>true/pm</dpiAware>' || fail "manifest: no per-monitor DPI awareness for older Windows"
echo "$manifest" | grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' || fail "manifest: no common controls 6"
echo "$manifest" | grep -q "version=\"$version.0\"" || fail "manifest: assembly version is not $version.0"
if command -v wrestool >/dev/null 2>&1 && command -v icotool >/dev/null 2>&1; then
  work=${TMPDIR:-/tmp}/rc-icons-$$
  mkdir -p "$work"
  # Each icon's pictures as WIDTHxHEIGHTxBITS, in the file's order.
  pictures() { icotool -l "$1" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2x\3/p' | tr '\n' ' '; }
  groups=$(wrestool -l --type=14 "$exe" | sed -n "s/.*--name=\('\{0,1\}\)\([^' ]*\)\1 .*/\2/p")
  first=$(echo "$groups" | head -n 1)
  [ "$first" = APPICON ] || fail "the first icon group is '$first', not APPICON"
  wrestool -x --type=14 --name=APPICON -o "$work/app.ico" "$exe" 2>/dev/null
  [ "$(pictures "$work/app.ico")" = "16x16x32 32x32x32 48x48x32 256x256x32 " ] ||
    fail "APPICON holds '$(pictures "$work/app.ico")'"
  case $name in
    qvvororeve1.exe)
      echo "$groups" | grep -qx MAINICON || fail "no MAINICON icon group"
      wrestool -x --type=14 --name=MAINICON -o "$work/main.ico" "$exe" 2>/dev/null
      [ "$(pictures "$work/main.ico")" = "32x32x4 " ] || fail "MAINICON holds '$(pictures "$work/main.ico")'"
      wrestool -l --type=3 --name=1 "$exe" | grep -q 'size=744\]' || fail "icon 1 is not the 744-byte window icon" ;;
  esac
  rm -rf "$work"
else
  fail "wrestool and icotool (icoutils) are missing"
fi
[ $failures -eq 0 ] || exit 1
echo "$name: version $version, manifest with DPI awareness and common controls 6, icons"
