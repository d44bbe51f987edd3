#!/bin/sh
# check.sh SIM SCENARIO: runs the scenario and compares its trace with the
# expected one (SCENARIO with .trace for .tvx). A scenario with a timeline
# runs in real time, and a machine busy with other work can hold a thread up
# for longer than the gaps the scenario's DAW leaves; it is run up to three
# times, and passes when one run gives the trace. One that includes a file
# is taken to have one.
sim=$1
scenario=$2
expected=${scenario%.tvx}.trace
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
runs=1
if grep -q '^\(timeline\|include\)' "$scenario"; then runs=3; fi
while :; do
  "$sim" "$scenario" >"$actual" || { echo "tvx-sim failed on $scenario"; exit 1; }
  if cmp -s "$expected" "$actual"; then exit 0; fi
  runs=$((runs - 1))
  if [ "$runs" -eq 0 ]; then break; fi
done
diff -u "$expected" "$actual"
