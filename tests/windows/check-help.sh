#!/bin/sh
# check-help.sh CHM SOURCES: the compiled help file holds every page, style
# sheet, contents and index file of SOURCES unchanged, every link of a page,
# the contents or the index leads to a file that is there, and every page is
# in the project's file list and in the contents, so none is only reachable
# by chance.
set -e
chm=$1
sources=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
chmls extractall "$chm" "$out" >/dev/null 2>&1
fail=0
for file in "$sources"/*.html "$sources"/*.css "$sources"/*.hhc "$sources"/*.hhk; do
  name=$(basename "$file")
  cmp -s "$file" "$out/$name" || { echo "$name is missing or differs in $chm"; fail=1; }
done
targets=$(cat "$sources"/*.html "$sources"/*.hhc "$sources"/*.hhk |
  grep -oE '(href|value)="[^"#]+\.(html|css)"' | sed -E 's/^[a-z]+="//; s/"$//' | sort -u)
for target in $targets; do
  [ -f "$out/$target" ] || { echo "a link leads to $target, which is not in $chm"; fail=1; }
done
for file in "$sources"/*.html; do
  name=$(basename "$file")
  sed -n '/^\[FILES\]/,$p' "$sources/TVXLite.hhp" | tr -d '\r' | grep -qx "$name" ||
    { echo "$name is not in the [FILES] list of TVXLite.hhp"; fail=1; }
  grep -q "value=\"$name\"" "$sources/toc.hhc" || { echo "$name is not in the contents (toc.hhc)"; fail=1; }
done
grep -q "Tallyvox Lite Help" "$out/#SYSTEM" || { echo "$chm has no title"; fail=1; }
exit $fail
