#!/bin/sh
# Checks every C and C++ file that git tracks against the committed .clang-format; prints the
# files that deviate and exits 1 if any does. `tools/check-format.sh --fix` formats them instead.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format missing (apt-get install clang-format)" >&2; exit 1; }
files=$(git ls-files '*.c' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = --fix ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
bad=""
for f in $files; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "check-format: these files deviate from .clang-format (tools/check-format.sh --fix formats them):" >&2
  for f in $bad; do echo "  $f" >&2; done
  exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files formatted"
