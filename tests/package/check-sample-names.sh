#!/bin/sh
# check-sample-names.sh SIM TOOL KEYS_PAGE: the two names files that TOOL
# writes, the sample TVX.xml and TVX-Mackie-Control-Pro.xml:
#   - each loads on the simulator as TVX.xml without a box and without a word
#     at start-up (it carries nothing the loader reads aloud), is read to its
#     end (its examples, which come last, are in force), and lists each of
#     the 127 notes once;
#   - the Mackie Control Pro file speaks the keys by their printed labels;
#   - the key table of the help page KEYS_PAGE names notes 40 to 101 as the
#     two files do: its second column as TVX.xml, its last as the Pro file;
#   - the sample's SHA-256 is in packaging/sample-hashes.txt, by which
#     installers know a sample from the user's own file (a sample shipped
#     but not listed would be kept forever as the user's).
set -e
sim=$1
tool=$2
page=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work"
sample=$work/TVX.xml
pro=$work/TVX-Mackie-Control-Pro.xml
fail=0

# run NAMES_FILE SCENARIO_TAIL EXPECTED_TRACE: both ports of both paths open,
# NAMES_FILE as TVX.xml, JAWS running.
run() {
  {
    printf '%s\n' 'midi-in "DAW in"' 'midi-in "Surface in"' 'midi-out "DAW out"' 'midi-out "Surface out"' \
      'registry "DAW MIDI In" 0' 'registry "DAW MIDI Out" 0' \
      'registry "Mackie MIDI In" 1' 'registry "Mackie MIDI Out" 1' 'file "TVX.xml"'
    cat "$1"
    printf '%s\n' end 'reader jaws' start
    printf '%s\n' "$2"
  } >"$work/scenario.tvx"
  printf '%s\n' 'open out "DAW out"' 'open in "DAW in"' 'open out "Surface out"' 'open in "Surface in"' \
    "$3" 'close in "Surface in"' 'close out "DAW out"' 'close in "DAW in"' 'close out "Surface out"' 'exit 0' \
    >"$work/expected"
  (cd "$work" && "$sim" scenario.tvx >actual) || { echo "tvx-sim failed on $(basename "$1")"; return 1; }
  diff -u "$work/expected" "$work/actual" || { echo "for $(basename "$1")"; return 1; }
}

# The Loop LED, then PN on the assignment display.
run "$sample" "$(printf '%s\n' 'daw 90 59 7F' 'daw B0 4B 10' 'daw B0 4A 0E')" "$(cat <<'TRACE'
out "Surface out" 90 59 7F
jaws say "Loop" 0
jaws say " lit" 0
out "Surface out" B0 4B 10
jaws say "" 0
out "Surface out" B0 4A 0E
jaws say "Pan" 0
TRACE
)" || fail=1

# Note 89's LED is Click's; Save (the original layout's Fader Group) and the
# Pro's Solo key, the last label of the file, speak their labels; PN as above.
run "$pro" "$(printf '%s\n' 'daw 90 59 7F' 'surface 90 50 7F' 'surface 90 5A 7F' 'daw B0 4B 10' 'daw B0 4A 0E')" \
  "$(cat <<'TRACE'
out "Surface out" 90 59 7F
jaws say "Click" 0
jaws say " lit" 0
out "DAW out" 90 50 7F
jaws say "Save" 1
out "DAW out" 90 5A 7F
jaws say "Solo" 0
out "Surface out" B0 4B 10
jaws say "" 0
out "Surface out" B0 4A 0E
jaws say "Pan" 0
TRACE
)" || fail=1

for file in "$sample" "$pro"; do
  for note in $(seq 0 126); do
    count=$(grep -c "<Button note=\"$note\" name=\"" "$file" || true)
    [ "$count" -eq 1 ] || { echo "$(basename "$file"): note $note is listed $count times"; fail=1; }
  done
  ! grep -n -e '<!--' -e '<!\[CDATA\[' -e '<?[^x]' "$file" || { echo "$(basename "$file") carries text read aloud"; fail=1; }
done

# The listed name of NOTE in FILE, as the help page writes it.
listed() { sed -n "s/^ *<Button note=\"$2\" name=\"\\([^\"]*\\)\"\\/>\$/\\1/p" "$1" | sed 's/&amp;/\&/g'; }

# Rows of the page's key table: "<tr><td>40 to 45</td><td>28 to 2D</td>
# <td>NAMES</td><td>NAMES</td></tr>", one name a note, separated by ", ".
# Rows that describe their notes otherwise (the channel strips) have fewer.
covered=" "
rows=$(tr -d '\r' <"$page" | grep -E '^<tr><td>[0-9]+( to [0-9]+)?</td>' || true)
[ -n "$rows" ] || { echo "$page has no key table"; fail=1; }
while IFS= read -r row; do
  [ -n "$row" ] || continue
  cells=$(printf '%s\n' "$row" | sed 's/^<tr><td>//; s/<\/td><\/tr>$//; s/<\/td><td>/\t/g')
  notes=$(printf '%s\n' "$cells" | cut -f1)
  first=${notes%% to *}
  last=${notes##* to }
  builtin=$(printf '%s\n' "$cells" | cut -f3)
  printed=$(printf '%s\n' "$cells" | cut -f4)
  count=$((last - first + 1))
  [ "$(printf '%s\n' "$builtin" | awk -F', ' '{print NF}')" -eq "$count" ] || continue
  note=$first
  while [ "$note" -le "$last" ]; do
    index=$((note - first + 1))
    want=$(printf '%s\n' "$builtin" | awk -F', ' -v i="$index" '{print $i}')
    [ "$want" = "$(listed "$sample" "$note")" ] ||
      { echo "the help names note $note \"$want\", TVX.xml \"$(listed "$sample" "$note")\""; fail=1; }
    want=$(printf '%s\n' "$printed" | awk -F', ' -v i="$index" '{print $i}')
    [ "$want" = "$(listed "$pro" "$note")" ] ||
      { echo "the help names note $note \"$want\" on a Mackie Control Pro, its file \"$(listed "$pro" "$note")\""; fail=1; }
    covered="$covered$note "
    note=$((note + 1))
  done
done <<EOF
$rows
EOF
for note in $(seq 40 101); do
  case $covered in *" $note "*) ;; *) echo "the help's key table does not name note $note"; fail=1 ;; esac
done

hashes=$(dirname "$0")/../../packaging/sample-hashes.txt
hash=$(sha256sum <"$sample" | cut -d' ' -f1)
grep -v '^#' "$hashes" | cut -d' ' -f1 | grep -qx "$hash" ||
  { echo "the sample's SHA-256 $hash is not in packaging/sample-hashes.txt"; fail=1; }
exit $fail
