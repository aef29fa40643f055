#!/bin/sh
# One story in every document: the key sentences about the files, the workers and the exit statuses
# stand word for word in each program's --help, its man page, README.md and the Windows README.TXT
# where they concern them, no document says the intro replaces files of its names, and each
# environment variable the programs read is in the intro's man page and README.md.
#   check_one_story.sh <qvvororeve1> <qvvororeve1.6> <qvvororeve1-capture> <qvvororeve1-capture.1>
#                      <README.md> <README.TXT> <source folder>
set -eu
intro=$1 intro_man=$2 capture=$3 capture_man=$4 readme=$5 readme_txt=$6 src=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# Each document as one line of plain words: man pages rendered without hyphenation or
# justification, Markdown without its code and emphasis marks.
flat() { tr '\n' ' ' | sed 's/[[:space:]]\{1,\}/ /g'; }
"$intro" --help | flat > "$work/help"
"$capture" --help | flat > "$work/capture-help"
for page in "$intro_man" "$capture_man"; do
  LC_ALL=C MANWIDTH=1000 man --nh --nj -l "$page" 2>/dev/null | col -b | flat > "$work/$(basename "$page")"
done
sed 's/`//g; s/\*\*//g' "$readme" | flat > "$work/readme"
flat < "$readme_txt" > "$work/readme-txt"
intro_docs="help $(basename "$intro_man") readme readme-txt"
capture_docs="capture-help $(basename "$capture_man") readme"

# says <sentence> <document>...
says() {
  sentence=$1
  shift
  for doc in "$@"; do
    grep -qF -- "$sentence" "$work/$doc" || fail "$doc does not say: $sentence"
  done
}

# The intro's files.
# shellcheck disable=SC2086 # the lists are words
says "the intro writes eleven files into its current working directory: topaz.fon (its font) and MOD01.xm, MOD02.mod ... MOD10.mod (its tunes)." $intro_docs
# shellcheck disable=SC2086
says "A file of one of those names with other content, a link, a folder or any other kind of file is never overwritten or deleted: the show does not start and the exit status is 1." $intro_docs
# shellcheck disable=SC2086
says "When the intro ends it deletes the files it wrote, unless they were changed meanwhile or another running copy still uses them" $intro_docs
for doc in $intro_docs; do
  if grep -qiE "replac(e|es|ing) (a |the )?files? (or link )?(of|with) (those|the same) names?" "$work/$doc"; then
    fail "$doc says the intro replaces files of its names"
  fi
done
# Its exit statuses (Windows has no such signals: README.TXT keeps its own line).
says "Exit status: 0 after a normal end, 1 when the show could not start or its display or window was lost, 2 for a bad command line, 128 plus the signal's number after a signal (130 for Ctrl+C, 143 for SIGTERM, 129 for a hang-up)." \
  help "$(basename "$intro_man")" readme

# The capture's workers and exit statuses.
# shellcheck disable=SC2086
says "The workers of a video run their shows in folders of their own in the system's temporary folder, removed at the end" $capture_docs
says "Exit status: 0 done, 1 failed, 2 bad command line or output path; after a quit signal 128 plus its number: 130 for Ctrl+C (SIGINT), 143 for SIGTERM, 129 for SIGHUP." \
  capture-help "$(basename "$capture_man")"
# shellcheck disable=SC2086
says "neither an existing video nor its WAV is overwritten without --force" capture-help

# Every QV_ variable the programs read, in the intro's man page and README.md.
grep -rhoE 'getenv\("QV_[A-Z_]+"\)' "$src/app" "$src/platform" "$src/tools/capture" |
  sed 's/getenv("\(.*\)")/\1/' | sort -u > "$work/variables"
while read -r name; do
  says "$name" "$(basename "$intro_man")" readme
done < "$work/variables"

[ $status -eq 0 ] && echo "one story: the key sentences stand in every document"
exit $status
