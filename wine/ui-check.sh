#!/bin/bash
# ui-check.sh BUILD_DIR SHOTS_DIR: runs the x86_64 program under wine64 in a
# private prefix with a virtual display and drives it with ui-check.exe (see
# wine/ui_check.c) twice: at 96 DPI, and with the prefix's LogPixels at 192
# DPI (200 %). The screenshots of each run land in SHOTS_DIR/96-dpi and
# SHOTS_DIR/192-dpi. The program runs from another folder than its own, with
# a minimal TVX.xml there.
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
rm -rf "$shots"/*.png "$shots/96-dpi" "$shots/192-dpi"

status=0
for dpi in 96 192; do
  mkdir -p "$shots/$dpi-dpi"
  # Wine takes the resolution from LogPixels when its processes start.
  "$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
  echo "--- at $dpi DPI"
  (cd "$work/cwd" && "$wine64" "$build/ui-check.exe" "Z:${app//\//\\}\\TallyvoxLite.exe" \
    "Z:${shots//\//\\}\\$dpi-dpi" 2>"$work/wine.log") || {
    status=$?
    echo "ui-check: failed with $status at $dpi DPI; Wine's own messages follow"
    tail -20 "$work/wine.log"
  }
done
exit "$status"
