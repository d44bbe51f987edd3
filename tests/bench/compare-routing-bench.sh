#!/bin/sh
# compare-routing-bench.sh OLD NEW: runs two builds of tvx-routing-bench in
# turn, three rounds, on the forwarding of one short message and the bare
# pass-through it is measured against, and prints each round's times side
# by side (CPU ns per message), with the forwarded message's cost relative to
# the bare one. Rounds alternate so that a busy machine weighs on both.
old=$1
new=$2
filter='ForwardFromDaw/ShortMessage|ForwardFromDaw/SilentLedMessage|BareShortPassThrough'
run_bench() {
  "$1" --benchmark_filter="$filter" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_/ { gsub(/"/, "", $1); printf "%s %s\n", $1, $4 }'
}
printf '%-38s %10s %10s\n' benchmark old new
for round in 1 2 3; do
  run_bench "$old" >/tmp/compare-old.$$
  run_bench "$new" >/tmp/compare-new.$$
  join /tmp/compare-old.$$ /tmp/compare-new.$$ | awk -v round="$round" '
    { printf "%-38s %10.1f %10.1f\n", "round " round " " $1, $2, $3; old[$1] = $2; new[$1] = $3 }
    END {
      bare = "BM_BareShortPassThrough"; short = "BM_ForwardFromDaw/ShortMessage"
      if (old[bare] > 0 && new[bare] > 0)
        printf "%-38s %9.2fx %9.2fx\n", "round " round " short / bare", old[short] / old[bare], new[short] / new[bare]
    }'
done
rm -f /tmp/compare-old.$$ /tmp/compare-new.$$
