#!/bin/bash
# The import as a user runs it, against the validating parse of the same
# file: `kestrin import` of the bench score and of the directions shape
# beside `xmllint --noout --valid` of the same text with the definitions
# beside it, whole processes, run in turn (xmllint, then each kestrin given)
# so that every program meets the same moments of a shared machine.
#
#   bench/whole_process.sh BENCH_BUILD [RUNS] [KESTRIN ...]
#
# BENCH_BUILD is a build folder with -DKESTRIN_BENCH=ON (its score_bench
# writes the scores; its kestrin is the default). Prints, per shape and
# program, the medians of wall time, processor time (user + system) and peak
# resident memory, and each one's ratio to xmllint's.
set -eu
. "$(dirname "$0")/measure.sh"
arguments 11 "$@"

"$build/bench/score_bench" --write-scores "$work/scores"
export HOME="$work/home" XDG_STATE_HOME="$work/home/state" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

for shape in score directions; do
  for ((r = 0; r < runs; r++)); do
    measure "$work/$shape.xmllint" xmllint --noout --valid "$work/scores/$shape.local.xml"
    for i in "${!kestrins[@]}"; do
      measure "$work/$shape.kestrin$i" "${kestrins[$i]}" import "$work/scores/$shape.xml" -o "$work/out.kdoc" \
        --force -q
    done
  done
done

printf '%-11s %-10s %9s %9s %9s %7s %7s %7s\n' shape program "wall s" "cpu s" "peak MB" "wall x" "cpu x" "mem x"
for shape in score directions; do
  read -r fw fc fm <<< "$(stats "$work/$shape.xmllint")"
  printf '%-11s %-10s %9.3f %9.3f %9.1f\n' "$shape" xmllint "$fw" "$fc" "$fm"
  for i in "${!kestrins[@]}"; do
    read -r w c m <<< "$(stats "$work/$shape.kestrin$i")"
    printf '%-11s %-10s %9.3f %9.3f %9.1f %7.2f %7.2f %7.2f\n' "$shape" "kestrin$i" "$w" "$c" "$m" \
      "$(echo "$w / $fw" | bc -l)" "$(echo "$c / $fc" | bc -l)" "$(echo "$m / $fm" | bc -l)"
  done
done
