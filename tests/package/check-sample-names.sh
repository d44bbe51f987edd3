#!/bin/sh
# check-sample-names.sh SIM TOOL: the sample names file that TOOL writes
# loads on the simulator without a box and without a word at start-up (it
# carries nothing the loader reads aloud), is read to its end (its examples,
# which come last, are in force), and lists each of the 127 notes once.
set -e
sim=$1
tool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work/TVX.xml"

{
  printf '%s\n' 'midi-in "DAW in"' 'midi-out "Surface out"' \
    'registry "DAW MIDI In" 0' 'registry "DAW MIDI Out" 247' \
    'registry "Mackie MIDI In" 247' 'registry "Mackie MIDI Out" 0' 'file "TVX.xml"'
  cat "$work/TVX.xml"
  # The Loop LED, then PN on the assignment display.
  printf '%s\n' end 'reader jaws' start 'daw 90 59 7F' 'daw B0 4B 10' 'daw B0 4A 0E'
} >"$work/sample.tvx"

cat >"$work/expected" <<'TRACE'
open in "DAW in"
open out "Surface out"
out "Surface out" 90 59 7F
jaws say "Loop" 0
jaws say " lit" 0
out "Surface out" B0 4B 10
jaws say "" 0
out "Surface out" B0 4A 0E
jaws say "Pan" 0
close in "DAW in"
close out "Surface out"
exit 0
TRACE
(cd "$work" && "$sim" sample.tvx >actual) || { echo "tvx-sim failed on the sample"; exit 1; }
diff -u "$work/expected" "$work/actual"

fail=0
for note in $(seq 0 126); do
  count=$(grep -c "<Button note=\"$note\" name=\"" "$work/TVX.xml" || true)
  [ "$count" -eq 1 ] || { echo "note $note is listed $count times"; fail=1; }
done
! grep -n -e '<!--' -e '<!\[CDATA\[' -e '<?[^x]' "$work/TVX.xml" || { echo "the sample carries text read aloud"; fail=1; }
exit $fail
