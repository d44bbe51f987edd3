#!/bin/bash
# ui-check.sh BUILD_DIR SHOTS_DIR: runs the x86_64 program under wine64 in a
# private prefix with a virtual display and drives it with ui-check.exe (see
# wine/ui_check.c), which leaves its screenshots in SHOTS_DIR. The program
# runs from another folder than its own, with a minimal TVX.xml there.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
shots=$(cd "$2" && pwd)
source "$(dirname "$0")/fresh-prefix.sh" tvx-wine-ui
# Xvfb has no window manager: Wine draws the window frames itself, so the
# screenshots show captions as a user would see them.
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
app=$work/app
mkdir -p "$app" "$work/cwd"
cp "$build/TallyvoxLite.exe" "$build/TVXLite.chm" "$build/jfwapi.dll" "$build/nvdaControllerClient32.dll" "$app/"
printf '<names></names>\n' >"$work/cwd/TVX.xml"
rm -f "$shots"/*.png

cd "$work/cwd"
status=0
"$wine64" "$build/ui-check.exe" "Z:${app//\//\\}\\TallyvoxLite.exe" "Z:${shots//\//\\}" \
  2>"$work/wine.log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "ui-check: failed with $status; Wine's own messages follow"
  tail -20 "$work/wine.log"
fi
exit "$status"
