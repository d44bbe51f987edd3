#!/bin/bash
# start-check.sh BUILD_DIR [without-reader-libraries]: starts the program of
# BUILD_DIR (i686 or x86_64) under Wine in a private win64 prefix with a
# virtual display, waits for
# its window, closes it, and checks that it exited with 0 and wrote the four
# port settings as 247. The current directory holds a minimal names file
# (TVX.xml). With without-reader-libraries no screen reader's library is
# beside the program or anywhere else, as for most new users.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/fresh-prefix.sh" tvx-wine "$build"
app=$work/app
mkdir -p "$app" "$work/cwd"
# Without a names file the program warns in two message boxes, and nothing
# here would answer them.
printf '<names/>\n' >"$work/cwd/TVX.xml"
cp "$build/TallyvoxLite.exe" "$app/"
if [ "${2:-}" != without-reader-libraries ]; then
  # The readers' libraries a user has by default (reader-libraries.txt).
  while read -r file state; do
    if [ "$state" = present ]; then cp "$build/$file" "$app/"; fi
  done <"$build/reader-libraries.txt"
fi

cd "$work/cwd"
"$wine64" "$app/TallyvoxLite.exe" &
program=$!
"$wine64" "$build/close-window.exe" TVXClass || { echo "start-check: the main window never appeared"; exit 1; }
status=0
wait "$program" || status=$?
if [ "$status" -ne 0 ]; then
  echo "start-check: the program exited with $status"
  exit 1
fi

key='HKCU\SOFTWARE\Velbrook\Tallyvox\MCU'
query=$("$wine64" reg query "$key" 2>/dev/null | tr -d '\r')
for value in "DAW MIDI In" "DAW MIDI Out" "Mackie MIDI In" "Mackie MIDI Out"; do
  if ! grep -q "$value[[:space:]]*REG_DWORD[[:space:]]*0xf7" <<<"$query"; then
    echo "start-check: $value was not stored as 247"
    printf '%s\n' "$query"
    exit 1
  fi
done
echo "start-check: started${2:+ $2}, stored the four port settings, exited with 0"
