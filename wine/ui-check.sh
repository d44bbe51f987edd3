#!/bin/bash
# ui-check.sh BUILD_DIR SHOTS_DIR: runs the program of BUILD_DIR (i686 or
# x86_64) under Wine in a private win64 prefix with a virtual display and
# drives it with ui-check.exe of the same build (see
# wine/ui_check.c) twice: at 96 DPI, and with the prefix's LogPixels at 192
# DPI (200 %); UI_CHECK_DPIS="96 144 192" chooses others. Each run opens
# every dialog of the menu and measures it on the 1024 x 768 screen. The
# screenshots of each run land in SHOTS_DIR/96-dpi and SHOTS_DIR/192-dpi.
# The program runs from another folder than its own, with a minimal TVX.xml
# there.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
shots=$(cd "$2" && pwd)
source "$(dirname "$0")/fresh-prefix.sh" tvx-wine-ui "$build"
# Xvfb has no window manager: Wine draws the window frames itself, so the
# screenshots show captions as a user would see them.
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# The rig's MIDI driver with devices of its own, so the setup dialogs are
# seen (and shot) with real names in their lists: a long one, and one of 31
# characters, the longest a device's name can be (MAXPNAMELEN), mostly
# capitals, which are drawn widest.
cp "$build/winetvx.drv" "$(system_dir_for "$build")/"
"$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d tvx /f >/dev/null 2>&1
devices='HKCU\Software\TallyvoxRig'
for kind in In Out; do
  "$wine64" reg add "$devices" /v "${kind}0" /d "DAW MIDI Loop 1" /f >/dev/null 2>&1
  "$wine64" reg add "$devices" /v "${kind}1" /d "Mackie Control Universal Pro" /f >/dev/null 2>&1
  "$wine64" reg add "$devices" /v "${kind}2" /d "MOTU MIDI Express XT USB Port 8" /f >/dev/null 2>&1
done
# Extender 1's port to the extender stored by the name of a device that is
# away: its list shows the name with its mark, wider than the list.
"$wine64" reg add 'HKCU\Software\Velbrook\Tallyvox\Extenders\1' /v "MIDI Out" /t REG_DWORD /d 9 /f >/dev/null 2>&1
"$wine64" reg add 'HKCU\Software\Velbrook\Tallyvox\Extenders\1' /v "MIDI Out Device" \
  /d "Mackie Control Universal Pro XT" /f >/dev/null 2>&1
app=$work/app
mkdir -p "$app" "$work/cwd"
cp "$build/TallyvoxLite.exe" "$build/TVXLite.chm" "$build/saytools.dll" "$app/"
# The readers' libraries a user has by default (reader-libraries.txt).
while read -r file state; do
  if [ "$state" = present ]; then cp "$build/$file" "$app/"; fi
done <"$build/reader-libraries.txt"
# A device that fails to open is spoken before its box shows: through the
# rig's silent "Say.Tools" server, as in the scenario runs, rather than
# Wine's SAPI, which has no audio device here to speak to.
# The class goes in the registry view of the program's kind.
class='{5A17C0DE-7A11-4E5A-951D-536179546F6F}'
view=$(registry_view_for "$build")
"$wine64" reg add "HKCR\\CLSID\\$class\\InprocServer32" /ve /d "$("$wine64" winepath -w "$app/saytools.dll" 2>/dev/null | tr -d '\r')" /f "$view" >/dev/null 2>&1
"$wine64" reg add "HKCR\\CLSID\\$class\\InprocServer32" /v ThreadingModel /d Apartment /f "$view" >/dev/null 2>&1
"$wine64" reg add 'HKCR\Say.Tools\CLSID' /ve /d "$class" /f "$view" >/dev/null 2>&1
printf '<names></names>\n' >"$work/cwd/TVX.xml"
rm -rf "$shots"/*.png "$shots"/*-dpi

status=0
for dpi in ${UI_CHECK_DPIS:-96 192}; do
  mkdir -p "$shots/$dpi-dpi"
  # Wine takes the resolution from LogPixels when its processes start.
  "$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  keep_server
  echo "--- at $dpi DPI"
  (cd "$work/cwd" && "$wine64" "$build/ui-check.exe" "Z:${app//\//\\}\\TallyvoxLite.exe" \
    "Z:${shots//\//\\}\\$dpi-dpi" 2>"$work/wine.log") || {
    status=$?
    # The FAIL lines above say what the check saw; Wine's own errors may
    # say why.
    echo "ui-check: failed with $status at $dpi DPI; Wine's errors follow"
    grep ':err:' "$work/wine.log" | tail -20 || true
  }
done
exit "$status"
