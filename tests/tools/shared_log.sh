#!/usr/bin/env bash
# The error log that every run shares: runs at the same time each keep their
# lines after the line naming their own run, and every entry is one line,
# whatever a file's name holds.
# Usage: shared_log.sh KESTRIN DATA_DIR
set -u
kestrin=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" LC_ALL=C
cd "$work"
log="$XDG_STATE_HOME/kestrin/KestrinError.log"
failures=0
fail() {
  echo "FAIL $1"; sed 's/^/  /' "$log"; failures=$((failures + 1))
}

# Two imports at once, again and again: one writes a notice and one line
# for its two warnings of a kind, the other one notice, each at its own pace. Each line stands
# after its own run's Run line, and none is lost.
lossy="$data/odd/lyrics_numbered_zero_and_a_tempo_with_a_fraction.xml"
held="$data/odd/direction_offset_past_what_a_position_holds.xml"
rounds=6
for round in $(seq $rounds); do
  "$kestrin" --quiet import "$lossy" -o "lossy$round.doc" 2>/dev/null &
  first=$!
  "$kestrin" --quiet import "$held" -o "held$round.doc" 2>/dev/null &
  second=$!
  wait $first || fail "round $round: the first import"
  wait $second || fail "round $round: the second import"
done
awk -F '\t' '
  { sub(/\r$/, "") }
  $2 == "Run" { run = $3; next }
  {
    lines++
    mine = (run ~ / import .*lyrics_numbered_zero/) ? ($3 ~ /lyric|tempo/) : (run ~ / import .*direction_offset/) ? ($3 ~ /offset/) : 0
    if (!mine) { print "after \"" run "\": " $0; bad++ }
  }
  END { if (lines != '"$((rounds * 3))"') { print lines " lines, not '"$((rounds * 3))"'"; bad++ } exit bad > 0 }
' "$log" > misplaced || { cat misplaced; fail "runs at once: a line after another run's Run line"; }

# A file name holding a line break: the Run line and the notice that names
# the file are one line each, the break escaped alike.
rm -f "$log"
cp "$data/odd/measure_line_missing.md" "$work/line
break.md"
"$kestrin" --quiet import --type musedata "$work/line
break.md" -o broken.doc 2>broken.err || fail "a name with a line break: the import"
if grep -qv $'^[0-9]\\{4\\}-[0-9][0-9]-[0-9][0-9] [0-9:]\\{8\\}\t\\(Run\\|Error\\|Warning\\|Notice\\)\t' "$log"; then
  fail "a name with a line break: a line without its time and kind"
fi
grep -qF $'\tRun\tkestrin --quiet import --type musedata \'' "$log" && grep -qF 'line\x0Abreak.md' "$log" ||
  fail "a name with a line break: the Run line"
grep -qF $'\tNotice\tLine 29 of MuseData file line\\x0Abreak.md: the measure from line 24 to line 29' "$log" ||
  fail "a name with a line break: the notice"
[ "$(grep -c $'\tRun\t' "$log")" -eq 1 ] || fail "a name with a line break: one Run line"
# The summary that ends the run on standard error is one line too.
tail -n 1 broken.err | grep -qF "in the log $log; read $work/line\x0Abreak.md" ||
  { cat broken.err; fail "a name with a line break: the summary is not the last line whole"; }

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "shared log: all passed"
