#!/bin/sh
# check-order-under-load.sh SCENARIO RUNNER [BUILD]: runs a scenario whose
# output memory fills (RUNNER SCENARIO [BUILD]: tvx-sim, or wine/run-scenario
# with the Windows build) where the input cannot keep up with it, as under
# wine64 or ThreadSanitizer: how many of its identical transmissions arrive
# and find room then depends on the machine's speed. Everything but those
# lines (and the spoken drop, which only comes when one was dropped) must be
# as expected, in order.
scenario=$1
run=$2
build=$3
expected=${scenario%.tvx}.trace
filler='^out "MCU" long F0 01 F7$'
actual=$(mktemp)
trap 'rm -f "$actual" "$actual.all"' EXIT
# A runner that cannot run this build here (77: skipped, with its reason on
# standard error) passes that on.
if [ -n "$build" ]; then
  "$run" "$scenario" "$build" >"$actual.all"
else
  "$run" "$scenario" >"$actual.all"
fi
status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || exit 1
grep -v -e "$filler" -e '^saytools ' "$actual.all" >"$actual"
rm -f "$actual.all"
grep -v -e "$filler" -e '^saytools ' "$expected" | diff -u - "$actual"
