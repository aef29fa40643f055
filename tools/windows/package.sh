#!/bin/sh
# Packs the release archive: the intro, the capture program, README.TXT, FILE_ID.DIZ and LICENSE.TXT
# (the project's licence, then the libraries' in the executables; all as DOS text, CR LF), in a zip
# (Info-ZIP) whose bytes depend only on its files and the given stamp.
#   package.sh <qvvororeve1.exe> <qvvororeve1-capture.exe> <out.zip> [timestamp]
# The timestamp, "YYYY-MM-DD HH:MM:SS" in UTC (default: the source tree's last commit), is what
# every entry carries.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
capture=$(realpath "$2")
out=$(realpath -m "$3")
export TZ=UTC
stamp=${4:-$(git -C "$here" log -1 --date=format-local:'%Y-%m-%d %H:%M:%S' --format=%cd 2>/dev/null ||
  echo '2000-01-01 00:00:00')}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The description must keep the scene's rules for a FILE_ID.DIZ: plain ASCII, at most 10 lines of
# at most 45 characters, and a first line that can stand alone in a file listing.
diz=$here/release/FILE_ID.DIZ
if LC_ALL=C grep -q '[^ -~]' "$diz"; then echo "package.sh: FILE_ID.DIZ is not plain ASCII" >&2; exit 1; fi
[ "$(wc -l < "$diz")" -le 10 ] || { echo "package.sh: FILE_ID.DIZ has more than 10 lines" >&2; exit 1; }
[ "$(awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }' "$diz")" -le 45 ] ||
  { echo "package.sh: FILE_ID.DIZ has a line over 45 characters" >&2; exit 1; }
head -n 1 "$diz" | grep -q '^[^ ]' || { echo "package.sh: FILE_ID.DIZ starts with an empty or indented line" >&2; exit 1; }

cp "$exe" "$stage/qvvororeve1.exe"
cp "$capture" "$stage/qvvororeve1-capture.exe"
for f in README.TXT FILE_ID.DIZ; do
  sed 's/$/\r/' "$here/release/$f" > "$stage/$f"
done
{ cat "$here/../../LICENSE"; echo; cat "$here/release/LIBRARIES.TXT"; } | sed 's/$/\r/' > "$stage/LICENSE.TXT"
touch -d "$stamp UTC" "$stage"/*
mkdir -p "$(dirname "$out")"
rm -f "$out"
# -X: no extra fields (owner, access and change times), so only the names, bytes and the stamp count.
(cd "$stage" && zip -q -X -9 "$out" qvvororeve1.exe qvvororeve1-capture.exe README.TXT FILE_ID.DIZ LICENSE.TXT)
echo "$out"
