#!/bin/sh
# check-order-under-load.sh RUN_SCENARIO BUILD SCENARIO: runs a scenario whose
# output memory fills against the Windows program under wine64, where how
# many of its identical transmissions arrive and find room depends on how
# fast Wine serves the input. Everything but those lines (and the spoken
# drop, which only comes when one was dropped) must be as expected, in order.
run=$1
build=$2
scenario=$3
expected=${scenario%.tvx}.trace
filler='^out "MCU" long F0 01 F7$'
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$run" "$scenario" "$build" | grep -v -e "$filler" -e '^saytools ' >"$actual" || exit 1
grep -v -e "$filler" -e '^saytools ' "$expected" | diff -u - "$actual"
