#!/bin/sh
# The release archive: exactly the intro, the capture program, README.TXT, FILE_ID.DIZ and
# LICENSE.TXT; the executables as built; a licence naming the project's and the libraries' terms;
# DOS text files; a FILE_ID.DIZ by the scene's rules; a README that names the keys and the files
# the intro writes; and the same bytes whatever the time or the time zone it is made in.
#   release_archive.sh <package.sh> <qvvororeve1.exe> <qvvororeve1-capture.exe>
set -eu
package=$1
exe=$2
capture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stamp="2024-05-01 12:00:00"
"$package" "$exe" "$capture" "$work/a.zip" "$stamp" >/dev/null
TZ=America/New_York "$package" "$exe" "$capture" "$work/b.zip" "$stamp" >/dev/null
status=0
fail() { echo "$*"; status=1; }
cmp -s "$work/a.zip" "$work/b.zip" || fail "two packings of the same files differ"
names=$(unzip -Z1 "$work/a.zip" | sort | tr '\n' ' ')
[ "$names" = "FILE_ID.DIZ LICENSE.TXT README.TXT qvvororeve1-capture.exe qvvororeve1.exe " ] || fail "archive holds: $names"
unzip -q "$work/a.zip" -d "$work/x"
cmp -s "$exe" "$work/x/qvvororeve1.exe" || fail "the packed intro is not the built one"
cmp -s "$capture" "$work/x/qvvororeve1-capture.exe" || fail "the packed capture program is not the built one"
for f in README.TXT FILE_ID.DIZ LICENSE.TXT; do
  t=$work/x/$f
  LC_ALL=C grep -q '[^ -~'"$(printf '\r')"']' "$t" && fail "$f is not plain ASCII"
  [ "$(grep -c "$(printf '\r')\$" "$t")" -eq "$(wc -l < "$t")" ] || fail "$f has lines without CR LF"
done
diz=$(tr -d '\r' < "$work/x/FILE_ID.DIZ")
lines=$(printf '%s\n' "$diz" | wc -l)
widest=$(printf '%s\n' "$diz" | awk '{ if (length($0) > m) m = length($0) } END { print m }')
[ "$lines" -le 10 ] || fail "FILE_ID.DIZ has $lines lines"
[ "$widest" -le 45 ] || fail "FILE_ID.DIZ has a line of $widest characters"
printf '%s\n' "$diz" | head -n 1 | grep -q '^QVVororEve1 [0-9]*\.[0-9]*\.[0-9]* - ' ||
  fail "FILE_ID.DIZ does not open with the title and version"
licence=$(tr -d '\r' < "$work/x/LICENSE.TXT")
for fact in "MIT License" "the QVVororEve1 authors" "SDL2, Copyright" "zlib licence" "libopenmpt, Copyright" \
            "BSD-3-Clause"; do
  printf '%s\n' "$licence" | grep -qF "$fact" || fail "LICENSE.TXT does not say: $fact"
done
readme=$(tr -d '\r' < "$work/x/README.TXT")
for fact in "topaz.fon" "MOD01.xm" "MOD10.mod" "Esc or Space" "0               play tune 10" \
            "sound effects on or off" "deletes the files it" "needs no DLL" \
            "qvvororeve1-capture --length 30s" "735 samples" "Ctrl+C" "PHOTOSENSITIVITY WARNING"; do
  printf '%s\n' "$readme" | grep -qF "$fact" || fail "README.TXT does not say: $fact"
done
[ $status -eq 0 ] && echo "archive: $names($(stat -c %s "$work/a.zip") bytes)"
exit $status
