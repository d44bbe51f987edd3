#!/bin/bash
# installer-check.sh BUILD_DIR HOST_BUILD SHOTS_DIR: packages the program of
# BUILD_DIR with tools/package (the real x86 installer for the shipped i686
# program, the same script around the amd64 stub for x86_64) and checks the
# installer under Wine in a fresh win64 prefix:
#   - a silent install puts the program, the help, the sample TVX.xml, the
#     Mackie Control Pro names file, the readme and the uninstaller into
#     Program Files (x86)\Tallyvox Lite for i686, Program Files\Tallyvox
#     Lite for x86_64, with an uninstall entry in the registry view of the
#     installer's kind and a Start-menu
#     shortcut whose "Start in" folder is the program's folder;
#   - the program file carries an icon, and the shortcut shows it;
#   - started from there, the program loads the sample names without a box
#     (a box would stand before its window appears), and exits with 0;
#   - while the program runs, uninstalling and installing again refuse and
#     change nothing: every file and the uninstall entry stay;
#   - installing again keeps a TVX.xml the user changed, and uninstalling
#     removes everything but that file;
#   - an uninstall that cannot remove a file (the help held open) says so
#     and keeps the uninstaller and the uninstall entry; uninstalling that
#     installation again, which still has the sample, leaves nothing
#     behind;
#   - a TVX.xml that is an older version's sample, unchanged, is replaced
#     by installing and removed by uninstalling (an installer that lists a
#     made-up older sample beside the real ones);
#   - Enter alone takes a user through the installer's pages (screenshots
#     of each in SHOTS_DIR);
#   - the user's own names file in %APPDATA%\Tallyvox Lite is untouched by
#     all of it.
set -euo pipefail
build=$(cd "$1" && pwd)
host=$(cd "$2" && pwd)
shots=$3
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/wine/fresh-prefix.sh" tvx-wine-install "$build"
if [ "$(build_kind "$build")" = i686 ]; then
  dir='C:\Program Files (x86)\Tallyvox Lite'
else
  dir='C:\Program Files\Tallyvox Lite'
fi
view=$(registry_view_for "$build")

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
unix() { "$wine64" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
registered() { "$wine64" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TallyvoxLite' "$view" >/dev/null 2>&1; }
gone() { [ ! -e "$1" ]; }
# The uninstaller copies itself away and returns at once; its copy is done
# when it has removed the uninstall entry, its last step.
uninstall() { # uninstall DIR
  "$wine64" "$(unix "$1")/Uninstall.exe" /S
  for _ in $(seq 1 120); do registered || return 0; sleep 0.5; done
  return 1
}

# A names file of the user's own, which no installer may touch.
appdata=$(unix "$("$wine64" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
own="$appdata/Tallyvox Lite"
mkdir -p "$own"
printf '<names><ButtonLabel>Mine</ButtonLabel><ButtonID>1</ButtonID></names>\n' >"$own/TVX.xml"
touch -d '2020-01-01 00:00' "$own/TVX.xml"
own_before=$(cd "$own" && find . -printf '%p %s %T@\n' | sort)

# An older version's sample, unchanged: an installer whose list holds its
# hash as well replaces it when installing and removes it when
# uninstalling. The sample of this version with one name changed stands in
# for it.
"$root/tools/package" "$build" "$host" >/dev/null
sample="$build/package/Tallyvox Lite/TVX.xml"
sed '0,/Function 1/s//Function one/' "$sample" >"$work/older.xml"
cmp -s "$sample" "$work/older.xml" && echo "the made-up older sample is no other than this one" && exit 1
{ cat "$root/packaging/sample-hashes.txt"; echo "$(sha256sum <"$work/older.xml" | cut -d' ' -f1)  older"; } >"$work/hashes.txt"
SAMPLE_HASHES=$work/hashes.txt "$root/tools/package" "$build" "$host" >/dev/null
setup=$(ls "$build"/package/TallyvoxLite-*-setup.exe)
older='C:\TallyvoxOlder'
"$wine64" "$setup" /S "/D=$older"
cp "$work/older.xml" "$(unix "$older")/TVX.xml"
"$wine64" "$setup" /S "/D=$older"
check "installing replaces an older version's unchanged sample" cmp -s "$sample" "$(unix "$older")/TVX.xml"
cp "$work/older.xml" "$(unix "$older")/TVX.xml"
check "uninstalling removes an older version's unchanged sample" uninstall "$older"
check "the older sample's installation leaves nothing" gone "$(unix "$older")"

# Every other check runs the installer as it ships.
"$root/tools/package" "$build" "$host" >/dev/null
setup=$(ls "$build"/package/TallyvoxLite-*-setup.exe)

# The silent installer is done when it returns: it starts nothing that
# outlives it (wine-env.sh turns off winemenubuilder, which Wine starts for
# each shortcut made).
"$wine64" "$setup" /S
app=$(unix "$dir")
for file in TallyvoxLite.exe TVXLite.chm Readme.txt TVX-Mackie-Control-Pro.xml Uninstall.exe; do
  check "$file is installed" test -s "$app/$file"
done
check "TVX.xml is the sample" cmp -s "$sample" "$app/TVX.xml"
check "the uninstall entry is written" registered

lnk='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tallyvox Lite\Tallyvox Lite.lnk'
info=$("$wine64" "$build/shortcut-info.exe" "$lnk" 2>/dev/null | tr -d '\r' || true)
check "the shortcut starts $dir\\TallyvoxLite.exe" grep -qxF "target $dir\\TallyvoxLite.exe" <<<"$info"
check "the shortcut starts in $dir" grep -qxF "start-in $dir" <<<"$info"
check "the shortcut shows the program's icon" grep -qxF "icon $dir\\TallyvoxLite.exe,0" <<<"$info"
icons=$("$wine64" "$build/shortcut-info.exe" --icons "$dir\\TallyvoxLite.exe" 2>/dev/null | tr -d '\r' || true)
check "the program carries its icon ($icons)" grep -qE '^icons [1-9]' <<<"$icons"
start_in=$(sed -n 's/^start-in //p' <<<"$info")

# Until the program loads the reader libraries at run time, it does not
# start without them: then the rig's stand-ins, which stay silent without
# the runner, take the libraries' place.
imports=$(objdump -p "$app/TallyvoxLite.exe")
for library in $(cut -d" " -f1 "$build/reader-libraries.txt"); do
  if grep -qi "DLL Name: $library" <<<"$imports"; then cp "$build/$library" "$app/"; fi
done
status=0
if [ -n "$start_in" ]; then
  (cd "$(unix "$start_in")" && "$wine64" "$dir\\TallyvoxLite.exe") &
  program=$!
  shown=no
  "$wine64" "$build/close-window.exe" TVXClass && shown=yes
  check "the program shows its window with no box before it" test "$shown" = yes
  if [ "$shown" = yes ]; then
    wait "$program" || status=$?
    check "the program exits with 0 ($status)" test "$status" -eq 0
  else
    # A box stands and waits for a user who is not there.
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    wait "$program" || true
  fi
fi

printf '<names><ButtonLabel>Drums</ButtonLabel><ButtonID>0</ButtonID></names>\n' >"$app/TVX.xml"
cp "$app/TVX.xml" "$work/changed.xml"
"$wine64" "$setup" /S
check "installing again keeps the changed TVX.xml" cmp -s "$work/changed.xml" "$app/TVX.xml"
check "the uninstaller ends" uninstall "$dir"
for file in TallyvoxLite.exe TVXLite.chm Readme.txt TVX-Mackie-Control-Pro.xml Uninstall.exe; do
  check "uninstalling removes $file" gone "$app/$file"
done
check "uninstalling keeps the changed TVX.xml" cmp -s "$work/changed.xml" "$app/TVX.xml"
check "uninstalling removes the shortcuts" gone "$(unix 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tallyvox Lite')"

other='C:\TallyvoxElsewhere'
"$wine64" "$setup" /S "/D=$other"
check "/D installs elsewhere" cmp -s "$sample" "$(unix "$other")/TVX.xml"
# While the program runs, neither the uninstaller nor the installer changes
# anything. The uninstaller runs in place (_?=, which must not be quoted, so
# in a folder without blanks) to give its exit code.
elsewhere=$(unix "$other")
for library in $(cut -d" " -f1 "$build/reader-libraries.txt"); do
  if grep -qi "DLL Name: $library" <<<"$imports"; then cp "$build/$library" "$elsewhere/"; fi
done
files_before=$(cd "$elsewhere" && find . -printf '%p %s %T@\n' | sort)
(cd "$elsewhere" && "$wine64" "$other\\TallyvoxLite.exe") &
program=$!
if "$wine64" "$build/shortcut-info.exe" --window TVXClass; then
  status=0
  "$wine64" "$elsewhere/Uninstall.exe" /S "_?=$other" || status=$?
  check "uninstalling while the program runs refuses ($status)" test "$status" -ne 0
  check "the refused uninstall keeps the uninstall entry" registered
  status=0
  "$wine64" "$setup" /S "/D=$other" || status=$?
  check "installing while the program runs refuses ($status)" test "$status" -ne 0
  files_after=$(cd "$elsewhere" && find . -printf '%p %s %T@\n' | sort)
  check "every installed file stays as it was" test "$files_before" = "$files_after"
else
  check "the program shows its window" false
fi
"$wine64" "$build/close-window.exe" TVXClass || /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
wait "$program" || true
# A file the uninstaller cannot remove, the help held open in its viewer:
# the uninstaller says so and keeps itself and the uninstall entry, so that
# uninstalling again finishes the job.
(cd "$elsewhere" && "$wine64" hh.exe "$other\\TVXLite.chm") &
viewer=$!
if "$wine64" "$build/shortcut-info.exe" --window "HH Parent"; then
  status=0
  "$wine64" "$elsewhere/Uninstall.exe" /S "_?=$other" || status=$?
  check "uninstalling with the help open reports it ($status)" test "$status" -ne 0
  check "the unfinished uninstall keeps the uninstall entry" registered
  check "the unfinished uninstall keeps the uninstaller" test -s "$elsewhere/Uninstall.exe"
else
  check "the help viewer shows its window" false
fi
"$wine64" "$build/close-window.exe" "HH Parent" || true
wait "$viewer" || true
check "uninstalling an untouched installation leaves nothing" uninstall "$other"
check "the untouched installation's folder is gone" gone "$(unix "$other")"

# The pages, with the keyboard alone: Enter through welcome, folder and
# finish installs into the default folder.
rm -rf "$shots"
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)
check "Enter on each page installs" "$wine64" "$build/installer-keys.exe" "$setup" "Z:${shots//\//\\}"
check "the keyboard installs the program" test -s "$app/TallyvoxLite.exe"
check "the keyboard-made installation uninstalls" uninstall "$dir"

own_after=$(cd "$own" && find . -printf '%p %s %T@\n' | sort)
check "the user's own names in %APPDATA% are untouched" test "$own_before" = "$own_after"

echo "$([ "$failures" -eq 0 ] && echo passed || echo FAILED): $failures check(s) failed"
[ "$failures" -eq 0 ]
