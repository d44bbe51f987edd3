#!/bin/sh
# check-imports.sh EXE: the shipped program loads both screen-reader
# libraries and xmllite.dll by name and calls exactly the functions it
# declares.
set -e
exe=$1
imports=$(i686-w64-mingw32-objdump -p "$exe")
fail=0
for dll in jfwapi.dll nvdaControllerClient32.dll winmm.dll ole32.dll user32.dll advapi32.dll comctl32.dll \
           shell32.dll xmllite.dll shlwapi.dll oleaut32.dll; do
  printf '%s\n' "$imports" | grep -qi "DLL Name: $dll" || { echo "missing import of $dll"; fail=1; }
done
for name in JFWSayString JFWRunScript nvdaController_testIfRunning nvdaController_cancelSpeech \
            nvdaController_speakText nvdaController_brailleMessage CreateXmlReader; do
  printf '%s\n' "$imports" | grep -Eq "[[:space:]]$name\$" || { echo "missing import of $name"; fail=1; }
done
i686-w64-mingw32-objdump -f "$exe" | grep -q "file format pei-i386" || { echo "not a 32-bit program"; fail=1; }
exit $fail
