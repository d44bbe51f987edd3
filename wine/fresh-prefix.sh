# Sourced by the one-off Wine checks (start-check.sh, ui-check.sh,
# installer-check.sh) with a name for the folder and the Windows build they
# check: a private win64 prefix in a fresh folder ($work), a virtual
# display, and everything cleaned up when the script ends. An i686 build on
# a kernel that runs no 32-bit code ends the check here with 77 (skipped).
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
require_wine_for "$2"
work=$(mktemp -d "/tmp/$1-XXXXXX")
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1

"$wine64" wineboot --init >/dev/null 2>&1
require_prefix_for "$2"
# Wine's own fonts (fonts-wine: Marlett draws the caption buttons, Tahoma
# the dialogs), where every Wine finds them: Debian 12's Wine never looks
# in its data folder for them.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
# Without a window manager on the virtual display, Wine waits two seconds for
# one to answer each time it hides or destroys a managed window (a dialog, a
# box, the help viewer): unmanaged windows close at once.
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# One Wine server for the whole check. Debian starts it with -p0, to end
# with the prefix's last process; under load it may still be going down
# when the next command has connected, and then kills that command. This
# one waits 30 s for the next: cleanup ends it, and a check killed before
# its cleanup leaves no server behind for long.
keep_server() {
  /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p30
}
keep_server
