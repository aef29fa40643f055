#!/bin/sh
# Each program's man page describes every long option its --help lists.
#   check_man_options.sh <program> <its man page source> [<program> <page> ...]
set -u
failures=0
while [ $# -ge 2 ]; do
  program=$1 page=$2
  shift 2
  # The page's text with roff's escaped hyphens as plain ones.
  text=$(sed 's/\\-/-/g' "$page")
  # The options the help's table lists: lines that begin with an option, not examples in the prose.
  options=$("$program" --help | grep -E '^ +(-[a-zA-Z], )?--' | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
  [ -n "$options" ] || { echo "FAIL: $(basename "$program") --help lists no options"; failures=$((failures + 1)); }
  for option in $options; do
    if ! printf '%s\n' "$text" | grep -q -- "$option\([^a-z0-9-]\|$\)"; then
      echo "FAIL: $(basename "$page") does not describe $option, which $(basename "$program") --help lists"
      failures=$((failures + 1))
    fi
  done
done
[ $failures -eq 0 ] || exit 1
echo "every option is in its man page"
