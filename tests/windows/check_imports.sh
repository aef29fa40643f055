#!/bin/sh
# A Windows executable stands alone: a 64-bit program of the given kind (gui: windowed, console)
# whose every imported DLL is part of Windows itself, so nothing has to be shipped beside it.
#   check_imports.sh <program.exe> gui|console
set -eu
exe=$1
case $2 in
gui) subsystem=00000002 ;;
console) subsystem=00000003 ;;
*) echo "usage: check_imports.sh <program.exe> gui|console" >&2; exit 2 ;;
esac
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
printf '%s\n' "$dump" | grep -q '^Magic[[:space:]]*020b' || { echo "not a PE32+ (64-bit) image"; exit 1; }
printf '%s\n' "$dump" | grep -q "^Subsystem[[:space:]]*$subsystem" || { echo "not a $2 program"; exit 1; }
# The system's own DLLs, lower case; the C runtime is the one every Windows has.
system="advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll rpcrt4.dll
setupapi.dll shell32.dll user32.dll version.dll winmm.dll"
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$imports" ] || { echo "no import table found"; exit 1; }
system_line=$(printf '%s\n' "$system" | tr -s '[:space:]' ' ')
status=0
for dll in $imports; do
  case " $system_line " in
  *" $dll "*) ;;
  *) echo "imports $dll, which is not part of Windows"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "imports: $(printf '%s' "$imports" | tr '\n' ' ')"
exit $status
