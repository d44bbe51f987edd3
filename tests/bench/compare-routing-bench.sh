#!/bin/sh
# compare-routing-bench.sh OLD NEW [ROUNDS]: runs two builds of
# tvx-routing-bench in turn, ROUNDS rounds (5 by default) of three
# repetitions each, on the forwarding of a short message and of an LCD
# write (one unit and four) and the bare pass-throughs they are measured
# against, and prints the least CPU time per message each build took (ns),
# side by side, with each forwarded message's cost relative to its bare
# pass-through. Rounds alternate and the least time is kept, so that a busy
# machine weighs on neither build more.
old=$1
new=$2
rounds=${3:-5}
filter='ForwardFromDaw/ShortMessage|ForwardFromDaw/SilentLedMessage|BareShortPassThrough|ForwardLcdWrite|BareLongPassThrough'
times=$(mktemp)
trap 'rm -f "$times"' EXIT
run_bench() {
  "$2" --benchmark_filter="$filter" --benchmark_min_time=0.2 --benchmark_repetitions=3 \
       --benchmark_format=csv 2>/dev/null |
    awk -F, -v build="$1" '/^"BM_/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
      gsub(/"/, "", $1); sub(/\/repeats:[0-9]+$/, "", $1); print build, $1, $4 }'
}
round=0
while [ "$round" -lt "$rounds" ]; do
  run_bench old "$old" >>"$times"
  run_bench new "$new" >>"$times"
  round=$((round + 1))
done
awk '
  { key = $1 " " $2; if (!(key in least) || $3 < least[key]) least[key] = $3; names[$2] = 1 }
  function ratio(label, name, bare) {
    printf "%-36s %7.2fx %7.2fx\n", label,
      least["old " name] / least["old " bare], least["new " name] / least["new " bare]
  }
  END {
    printf "%-36s %8s %8s\n", "least CPU ns per message", "old", "new"
    for (name in names) printf "%-36s %8.1f %8.1f\n", name, least["old " name], least["new " name]
    ratio("short message/1 / bare", "BM_ForwardFromDaw/ShortMessage/1", "BM_BareShortPassThrough")
    ratio("short message/4 / bare", "BM_ForwardFromDaw/ShortMessage/4", "BM_BareShortPassThrough")
    ratio("LCD write/1 / bare", "BM_ForwardLcdWrite/1", "BM_BareLongPassThrough")
    ratio("LCD write/4 / bare", "BM_ForwardLcdWrite/4", "BM_BareLongPassThrough")
  }' "$times"
