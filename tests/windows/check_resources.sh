#!/bin/sh
# An executable's resources: the version resource names the project's version, the file's own
# name and the licence, and the application manifest asks for per-monitor DPI awareness and common controls 6.
#   check_resources.sh <exe> <version>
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
[ $failures -eq 0 ] || exit 1
echo "$name: version $version, manifest with DPI awareness and common controls 6"
