#!/bin/sh
# check-imports.sh EXE SPEECH_DIR: the shipped program is 32-bit, imports
# xmllite.dll and the system's libraries by name, and imports no screen
# reader's library: a user has at most one of them, and a missing import
# would stop the program before it starts. It finds those libraries at run
# time instead, so their file names (every name in the table of readers, as
# reader-libraries.txt beside EXE lists them) and the exact names of their
# exports (each .def file's in SPEECH_DIR, without the stdcall decoration,
# which the libraries do not export) must each stand in the program as a
# string of its own, and no decorated name may.
set -e
exe=$1
speech=$2
imports=$(i686-w64-mingw32-objdump -p "$exe")
strings=$(strings -a -n 4 "$exe")
fail=0
for dll in winmm.dll ole32.dll user32.dll advapi32.dll comctl32.dll shell32.dll xmllite.dll shlwapi.dll oleaut32.dll; do
  printf '%s\n' "$imports" | grep -qi "DLL Name: $dll" || { echo "missing import of $dll"; fail=1; }
done
printf '%s\n' "$imports" | grep -q "[[:space:]]CreateXmlReader\$" || { echo "missing import of CreateXmlReader"; fail=1; }
readers=$(cut -d' ' -f1 "$(dirname "$exe")/reader-libraries.txt" 2>/dev/null || true)
exports=
for def in "$speech"/*.def; do
  [ -f "$def" ] || continue
  exports="$exports $(sed -n '/^EXPORTS/,$p' "$def" | grep -v '^;' | grep '@' || true)"
done
[ -n "$readers" ] || { echo "no reader library listed beside $exe"; fail=1; }
[ -n "$exports" ] || { echo "no reader library's .def file in $speech"; fail=1; }
for dll in $readers; do
  if printf '%s\n' "$imports" | grep -qi "DLL Name: $dll"; then echo "imports $dll at load time"; fail=1; fi
  printf '%s\n' "$strings" | grep -Fqx "$dll" || { echo "does not name $dll"; fail=1; }
done
for decorated in $exports; do
  name=${decorated%@*}
  printf '%s\n' "$strings" | grep -Fqx "$name" || { echo "does not look up $name"; fail=1; }
  if printf '%s\n' "$strings" | grep -Fq "$decorated"; then echo "looks up the decorated $decorated"; fail=1; fi
done
i686-w64-mingw32-objdump -f "$exe" | grep -q "file format pei-i386" || { echo "not a 32-bit program"; fail=1; }
exit $fail
