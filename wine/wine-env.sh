# Sourced by the Wine runner and checks: which kind of Windows program a
# build holds, and whether Wine here can run it. Every build runs in a win64
# prefix; wine64 hands a 32-bit program to the 32-bit loader of Debian's
# wine32:i386, which runs it on the DLLs of the prefix's syswow64.
wine64=${WINE64:-/usr/lib/wine/wine64}
wine32_loader=/usr/lib/wine/wine
wine32_ntdll=/usr/lib/i386-linux-gnu/wine/i386-unix/ntdll.so
wine_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# No Mono or Gecko installs in a new prefix. No winemenubuilder: started by
# every shortcut an installer makes, it outlives the installer and writes
# menu entries and icons into the real home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# build_kind BUILD_DIR: prints i686 or x86_64, from the machine field of
# the program's PE header (read directly: every script asks, once a
# scenario, and objdump takes a second on a busy machine).
build_kind() {
  local exe=$1/TallyvoxLite.exe pe
  pe=$(od -An -t u4 -j 60 -N 4 "$exe" 2>/dev/null) || return 1
  case $(od -An -t x2 -j $((pe + 4)) -N 2 "$exe" 2>/dev/null | tr -d ' ') in
    014c) echo i686 ;;
    8664) echo x86_64 ;;
    *) return 1 ;;
  esac
}

has_wine32() { [ -x "$wine32_loader" ] && [ -e "$wine32_ntdll" ]; }

# require_wine_for BUILD_DIR: returns when this machine's Wine can run the
# build's programs. An i686 build on a kernel that runs no 32-bit code is
# skipped: exit 77 with the reason. On a kernel that does, a missing 32-bit
# loader is a failure, never a skip: without it Wine "runs" a 32-bit
# program by exiting 0 at once with no output.
require_wine_for() {
  local kind reason
  kind=$(build_kind "$1") || { echo "$1/TallyvoxLite.exe is no Windows program: run tools/build-all" >&2; exit 1; }
  [ "$kind" = i686 ] || return 0
  if ! reason=$("$wine_scripts/probe-i386"); then
    echo "SKIPPED: $reason" >&2
    exit 77
  fi
  if ! has_wine32; then
    echo "FAILED: this kernel runs 32-bit code but Wine's 32-bit half is missing ($wine32_loader or $wine32_ntdll): tools/install-deps installs wine32:i386" >&2
    exit 1
  fi
}

# require_prefix_for BUILD_DIR: fails unless the prefix in WINEPREFIX has
# the system DLLs the build's programs load. A prefix made before wine32 was
# installed has an empty syswow64, where a 32-bit program finds nothing.
require_prefix_for() {
  [ "$(build_kind "$1")" = i686 ] || return 0
  if [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    echo "FAILED: the Wine prefix $WINEPREFIX has no 32-bit system (syswow64 is empty); it was made without wine32" >&2
    exit 1
  fi
}

# system_dir_for BUILD_DIR: the prefix's system folder of the build's kind,
# where winmm looks for the MIDI driver: syswow64 holds a 64-bit prefix's
# 32-bit DLLs.
system_dir_for() {
  if [ "$(build_kind "$1")" = i686 ]; then
    echo "$WINEPREFIX/drive_c/windows/syswow64"
  else
    echo "$WINEPREFIX/drive_c/windows/system32"
  fi
}

# registry_view_for BUILD_DIR: reg.exe's option for the registry view the
# build's programs see (a 32-bit program's HKLM\Software and classes are
# the 32-bit view's).
registry_view_for() {
  if [ "$(build_kind "$1")" = i686 ]; then echo /reg:32; else echo /reg:64; fi
}

# prefix_state: what a prefix made now is made with; the runner's prefix is
# remade when this changes (a Wine upgrade, wine32 installed or removed).
prefix_state() {
  echo "$("$wine64" --version 2>/dev/null), 32-bit half: $(has_wine32 && echo yes || echo no)"
}
