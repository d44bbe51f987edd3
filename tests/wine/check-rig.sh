#!/bin/bash
# check-rig.sh WINE_DIR: what the Wine rig's scripts do when Wine cannot run
# a build, with a stand-in for wine64 (WINE64) and builds made of a bare PE
# header, so no Wine runs:
#   - a run that Wine ends with 0 but with no trace fails, loudly;
#   - an i686 build where the kernel runs no 32-bit code is skipped (77),
#     with its reason, by the runner and the library, never passed;
#   - the runner's default build is then x86_64, and it says so;
#   - the prefix is made once for a Wine, and again when Wine changes.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scripts run from a copy, so their default builds are the fixtures
# beside it and nothing touches the real build tree's prefixes.
mkdir -p "$work/tree/wine"
cp "$1"/run-scenario "$1"/run-library "$1"/prepare-prefix "$1"/probe-i386 "$1"/*.sh "$work/tree/wine/"
wine=$work/tree/wine

# A build folder whose program is a PE header of MACHINE (014c, 8664).
make_build() { # make_build DIR MACHINE
  mkdir -p "$1"
  # e_lfanew at 0x3c points at 64, where "PE\0\0" and the machine follow.
  { printf 'MZ'; head -c 58 /dev/zero; printf '\x40\0\0\0PE\0\0'; printf "\\x${2:2:2}\\x${2:0:2}"; } >"$1/TallyvoxLite.exe"
  for file in winetvx.drv reader.dll other-reader.dll saytools.dll \
    automation.dll tvx-hook.dll rig-shell.exe TVXLite.chm tvx-rig.exe; do
    : >"$1/$file"
  done
  printf 'reader.dll present\nother-reader.dll absent\n' >"$1/reader-libraries.txt"
}
make_build "$work/tree/build/win-i686" 014c
make_build "$work/tree/build/win-x86_64" 8664

# The stand-in for wine64: makes a prefix, takes registry writes, and runs
# the rig as FAKE_TRACE and FAKE_STATUS say. Each prefix it makes is logged.
cat >"$work/wine64" <<'FAKE'
#!/bin/bash
case $1 in
  --version) echo "${FAKE_VERSION:-wine-8.0}" ;;
  wineboot) mkdir -p "$WINEPREFIX/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/syswow64"
            echo made >>"$FAKE_LOG" ;;
  reg) ;;
  *tvx-rig.exe) [ -n "${FAKE_TRACE:-}" ] && printf '%s\n' "$FAKE_TRACE"
                if [ -n "${FAKE_ENDED:-}" ]; then ended=${TVX_RIG_ENDED#Z:}; : >"${ended//\\//}"; fi
                exit "${FAKE_STATUS:-0}" ;;
  *) exit 1 ;;
esac
FAKE
chmod +x "$work/wine64"
export WINE64=$work/wine64 FAKE_LOG=$work/prefixes.log TVX_WINE_DISPLAY=:0
printf 'done\n' >"$work/one.trace"
printf '# a scenario\n' >"$work/one.tvx"

failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
# expect WHAT STATUS ERR_PATTERN OUT_PATTERN -- COMMAND...: COMMAND exits
# with STATUS and its standard error and output hold the patterns (an empty
# one is not looked for).
expect() {
  local what=$1 status=$2 err=$3 out=$4
  shift 5
  local got=0
  "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" -ne "$status" ]; then
    fail "$what: exit $got, not $status"; sed 's/^/      /' "$work/err" "$work/out"
  elif [ -n "$err" ] && ! grep -qE "$err" "$work/err"; then
    fail "$what: standard error lacks /$err/"; sed 's/^/      /' "$work/err"
  elif [ -n "$out" ] && ! grep -qE "$out" "$work/out"; then
    fail "$what: output lacks /$out/"; sed 's/^/      /' "$work/out"
  else
    echo "ok    $what"
  fi
}
b=$work/tree/build
cases=(
  # what | status | stderr | stdout | environment | script and arguments
  "a run with a trace passes it on|0||^done$|FAKE_TRACE=done|run-scenario $work/one.tvx $b/win-x86_64"
  "Wine ending with 0 and no trace is a failure|1|wrote no trace||FAKE_TRACE=|run-scenario $work/one.tvx $b/win-x86_64"
  "Wine's own failure is the run's|3|||FAKE_STATUS=3|run-scenario $work/one.tvx $b/win-x86_64"
  "a rig killed after its run ended is judged by its trace|0|after its run had ended|^done$|FAKE_TRACE=done FAKE_STATUS=139 FAKE_ENDED=1|run-scenario $work/one.tvx $b/win-x86_64"
  "a rig killed before its run ended fails|139|||FAKE_TRACE=done FAKE_STATUS=139|run-scenario $work/one.tvx $b/win-x86_64"
  "i686 without 32-bit support is skipped with the reason|77|^SKIPPED: .*TVX_PROBE_I386_FAIL||TVX_PROBE_I386_FAIL=1|run-scenario $work/one.tvx $b/win-i686"
  "the default build is then x86_64, said on standard error|0|running the x86_64 build|^done$|TVX_PROBE_I386_FAIL=1 FAKE_TRACE=done|run-scenario $work/one.tvx"
  "the library skips i686 without 32-bit support|77|^SKIPPED: ||TVX_PROBE_I386_FAIL=1|run-library $b/win-i686 diff $work/one.tvx"
  "the library passes matching traces|0||1 passed, 0 failed|FAKE_TRACE=done|run-library $b/win-x86_64 diff $work/one.tvx"
  "the library fails a run with no trace|1||wrote no trace|FAKE_TRACE=|run-library $b/win-x86_64 diff $work/one.tvx"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what status err out environment command <<<"$row"
  read -r script args <<<"$command"
  # shellcheck disable=SC2086 # the arguments hold no blanks
  expect "$what" "$status" "$err" "$out" -- env $environment "$wine/$script" $args
done

# The runner's prefix is made once for a Wine, and again for another.
rm -rf "$FAKE_LOG" "$b/win-x86_64/wine-prefix"
for version in wine-8.0 wine-8.0 wine-9.0; do
  FAKE_VERSION=$version FAKE_TRACE=done "$wine/run-scenario" "$work/one.tvx" "$b/win-x86_64" >/dev/null 2>&1
done
made=$(wc -l <"$FAKE_LOG" 2>/dev/null || echo 0)
if [ "$made" -eq 2 ]; then echo "ok    the prefix is made once a Wine"; else fail "the prefix was made $made times for two Wines, not 2"; fi

echo "$([ "$failures" -eq 0 ] && echo passed || echo FAILED): $failures check(s) failed"
[ "$failures" -eq 0 ]
