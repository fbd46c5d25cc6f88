#!/bin/bash
# How the cost of whole `kestrin` runs grows with the score: each shape of
# bench/extremes_bench at a size N and at 2N, imported (or exported, as a
# score or as one MuseData part, from the document the first kestrin given
# imported), beside `xmllint --noout --valid` of the words shape, and the
# MuseData import of the bench score's four parts beside the import of the
# score it keeps (`--keep`). The programs run in turn, job by job, so that
# each meets the same moments of a shared machine.
#
#   bench/growth.sh BENCH_BUILD [RUNS] [KESTRIN ...]
#   JOBS="words parts-export" bench/growth.sh ...     # some jobs only
#
# BENCH_BUILD is a build folder with -DKESTRIN_BENCH=ON (its extremes_bench
# writes the inputs; its kestrin is the default). Prints, per job, size and
# program, the medians of wall time (by the clock), processor time (user +
# system) and peak resident memory (by `time`), and for each program the
# ratio of the cost at 2N to the cost at N (2.00 is linear); for the MuseData
# import, its ratio to the import of its score.
set -eu
. "$(dirname "$0")/measure.sh"
arguments 7 "$@"

# job: name, what is run (import, export, export-musedata, xmllint), shape, N
# (2N follows).
all_jobs=(
  "words import words 8000"
  "words-xmllint xmllint words 8000"
  "rehearsal import rehearsal 8000"
  "dynamics import dynamics 8000"
  "dynamics-musedata import dynamics-musedata 8000"
  "parts import parts 4000"
  "jumps import jumps 8000"
  "parts-export export parts 4000"
  "long-measure import long-measure 16000"
  "long-measure-export export long-measure 16000"
  "measures import measures 16000"
  "measures-export export measures 16000"
  "quartet import quartet 1"
  "quartet-score import quartet-score 1"
  # One long value in an input small otherwise, each cut or read a piece at a
  # time: an ending's blanks between its passes, carets of a part name and of
  # words (each doubled in the host's text), one long suggestion item, font
  # changes in a direction's text.
  "ending-blanks import ending-blanks 16384"
  "name-carets-export export name-carets 32768"
  "name-carets-export-musedata export-musedata name-carets 32768"
  "name-carets-musedata import name-carets-musedata 4194304"
  "words-carets-export export words-carets 12288"
  "print-suggestion-musedata import print-suggestion-musedata 262144"
  "sound-suggestion-musedata import sound-suggestion-musedata 262144"
  "direction-suggestion-musedata import direction-suggestion-musedata 131072"
  "directive-fonts-musedata import directive-fonts-musedata 131072"
)
wanted=" ${JOBS:-} "
jobs=()
for j in "${all_jobs[@]}"; do
  read -r name _ <<< "$j"
  [ -z "${JOBS:-}" ] || [[ "$wanted" == *" $name "* ]] || continue
  jobs+=("$j")
done

export HOME="$work/home" XDG_STATE_HOME="$work/home/state" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME" "$work/in"
cp "$(dirname "$0")/../resources/dtd/"* "$work/in/"

# The input of a shape at a size: a file, or a folder of MuseData parts.
input() {
  local shape=$1 n=$2
  case $shape in
    *-musedata) echo "$work/in/$shape$n.msd" ;;
    quartet) echo "$work/in/quartet$n" ;;
    quartet-score) echo "$work/in/quartet$n.xml" ;;
    *) echo "$work/in/$shape$n.xml" ;;
  esac
}
make_input() {
  local shape=$1 n=$2 path
  path=$(input "$shape" "$n")
  [ -e "$path" ] && return 0
  case $shape in
    quartet-score)
      make_input quartet "$n"
      "${kestrins[0]}" import "$(input quartet "$n")" -o "$work/keep.kdoc" --keep "$path" --force -q 2> /dev/null ;;
    *) "$build/bench/extremes_bench" --write "$shape" "$n" "$path" ;;
  esac
}
# A copy naming the definitions beside it, for xmllint.
local_copy() {
  sed -e '0,/<!DOCTYPE[^>]*>/s//<!DOCTYPE score-partwise SYSTEM "partwise.dtd">/' "$1" > "${1%.xml}.local.xml"
}
for j in "${jobs[@]}"; do
  read -r name what shape n <<< "$j"
  for size in "$n" $((2 * n)); do
    make_input "$shape" "$size"
    path=$(input "$shape" "$size")
    [ "$what" != xmllint ] || local_copy "$path"
    [[ "$what" != export* ]] || "${kestrins[0]}" import "$path" -o "$path.kdoc" --force -q 2> /dev/null
  done
done

for ((r = 0; r < runs; r++)); do
  for j in "${jobs[@]}"; do
    read -r name what shape n <<< "$j"
    for size in "$n" $((2 * n)); do
      path=$(input "$shape" "$size")
      if [ "$what" = xmllint ]; then
        measure "$work/$name.$size.xmllint" xmllint --noout --valid "${path%.xml}.local.xml"
        continue
      fi
      for i in "${!kestrins[@]}"; do
        if [ "$what" = export ]; then
          measure "$work/$name.$size.kestrin$i" "${kestrins[$i]}" export "$path.kdoc" -o "$work/out.xml" --force -q
        elif [ "$what" = export-musedata ]; then
          measure "$work/$name.$size.kestrin$i" "${kestrins[$i]}" export "$path.kdoc" -o "$work/out.msd" \
            --type musedata --part 1 --force -q
        else
          measure "$work/$name.$size.kestrin$i" "${kestrins[$i]}" import "$path" -o "$work/out.kdoc" --force -q
        fi
      done
    done
  done
done

printf '%-30s %-8s %-9s %8s %8s %8s %8s %8s %8s\n' job size program "wall s" "cpu s" "peak MB" "wall x" "cpu x" \
  "mem x"
for j in "${jobs[@]}"; do
  read -r name what shape n <<< "$j"
  programs=()
  if [ "$what" = xmllint ]; then programs=(xmllint); else for i in "${!kestrins[@]}"; do programs+=("kestrin$i"); done; fi
  for p in "${programs[@]}"; do
    read -r w1 c1 m1 <<< "$(stats "$work/$name.$n.$p")"
    read -r w2 c2 m2 <<< "$(stats "$work/$name.$((2 * n)).$p")"
    printf '%-30s %-8s %-9s %8.3f %8.3f %8.1f\n' "$name" "$n" "$p" "$w1" "$c1" "$m1"
    printf '%-30s %-8s %-9s %8.3f %8.3f %8.1f %8.2f %8.2f %8.2f\n' "$name" "$((2 * n))" "$p" "$w2" "$c2" "$m2" \
      "$(echo "$w2 / $w1" | bc -l)" "$(echo "$c2 / $c1" | bc -l)" "$(echo "$m2 / $m1" | bc -l)"
  done
done
# The MuseData import against the import of its score, at each size.
if [[ " ${jobs[*]} " == *" quartet import "* ]] && [[ " ${jobs[*]} " == *"quartet-score import"* ]]; then
  echo "MuseData import against the import of its score (wall x, cpu x, mem x):"
  for i in "${!kestrins[@]}"; do
    for size in 1 2; do
      read -r w1 c1 m1 <<< "$(stats "$work/quartet-score.$size.kestrin$i")"
      read -r w2 c2 m2 <<< "$(stats "$work/quartet.$size.kestrin$i")"
      printf 'kestrin%s size %s: %.2f %.2f %.2f\n' "$i" "$size" "$(echo "$w2 / $w1" | bc -l)" \
        "$(echo "$c2 / $c1" | bc -l)" "$(echo "$m2 / $m1" | bc -l)"
    done
  done
fi
