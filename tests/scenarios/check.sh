#!/bin/sh
# check.sh SIM SCENARIO: runs the scenario and compares its trace with the
# expected one (SCENARIO with .trace for .tvx).
sim=$1
scenario=$2
expected=${scenario%.tvx}.trace
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$sim" "$scenario" >"$actual" || { echo "tvx-sim failed on $scenario"; exit 1; }
diff -u "$expected" "$actual"
