#!/usr/bin/env bash
# A run that memory runs out under says so ("Out of memory") and exits 1,
# whatever it had reached: never a crash, never another message, never a
# document written. kestrin imports a score that needs some tens of
# megabytes under limits on its address space (`ulimit -v`) and on its data
# (`ulimit -d`) that leave it from a few megabytes to more than it needs
# beyond what the program itself maps; each limit is tried several times,
# as the layout of the address space differs from run to run. A run under a
# limit that holds may succeed. Not for a sanitizer's build, which maps more
# address space than any such limit leaves.
#
#   out_of_memory.sh KESTRIN [RUNS] [MEASURES]
#
# RUNS a limit (default 2) and the score's measures (default 4000, a score
# of about 3 MB); more of both for a thorough search (docs/TESTING.md).
set -u
kestrin=$(readlink -f "$1")
runs=${2:-2}
measures=${3:-4000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" LC_ALL=C
cd "$work"
failures=0

# The score: one part of MEASURES measures of notes with words and marks.
{
  echo '<?xml version="1.0" encoding="UTF-8" standalone="no"?>'
  echo '<!DOCTYPE score-partwise PUBLIC "-//Velorin//DTD Quavrel 1.0 Partwise//EN"' \
    '"http://www.velorin.example/dtds/partwise.dtd">'
  echo '<score-partwise><part-list><score-part id="P1"><part-name>Voice</part-name></score-part></part-list>'
  echo '<part id="P1">'
  awk -v n="$measures" 'BEGIN {
    split("C D E F G A B", steps, " ")
    for (m = 1; m <= n; m++) {
      printf "<measure number=\"%d\">", m
      if (m == 1) printf "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time>" \
                         "<clef><sign>G</sign><line>2</line></clef></attributes>"
      for (k = 0; k < 4; k++)
        printf "<note><pitch><step>%s</step><octave>4</octave></pitch><duration>2</duration><type>quarter</type>" \
               "<notations><articulations><staccato/></articulations></notations>" \
               "<lyric number=\"1\"><syllabic>single</syllabic><text>la</text></lyric></note>\n", steps[(m + k) % 7 + 1]
      print "</measure>"
    }
  }'
  echo '</part></score-partwise>'
} > score.xml
if ! "$kestrin" import score.xml -o whole.doc > out 2> err; then
  echo "FAIL the score does not import without a limit"; sed 's/^/  /' err; exit 1
fi

# holds KIND KB: whether `kestrin --version` runs under `ulimit -KIND KB`.
holds() { ( ulimit "-$1" "$2"; exec "$kestrin" --version ) > /dev/null 2>&1; }
# The least limit (KB, to 1 MB) under which the program runs at all.
least() {
  local low=0 high=32768
  until holds "$1" "$high"; do low=$high; high=$((high * 2)); done
  while [ $((high - low)) -gt 1024 ]; do
    local middle=$(((low + high) / 2))
    if holds "$1" "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

ran_out=0 succeeded=0
for kind in v d; do
  base=$(least "$kind")
  for extra in 1 2 4 8 16 32 64; do
    limit=$((base + extra * 1024))
    for ((run = 1; run <= runs; run++)); do
      rm -f doc.doc
      ( ulimit "-$kind" "$limit"; exec "$kestrin" import score.xml -o doc.doc ) > out 2> err < /dev/null
      code=$?
      name="ulimit -$kind $limit (the program's $base KB and $extra MB), run $run"
      if [ "$code" -eq 0 ] && [ -s doc.doc ]; then
        succeeded=$((succeeded + 1))
      elif [ "$code" -eq 1 ] && grep -q "^kestrin: Out of memory" err && [ ! -e doc.doc ]; then
        ran_out=$((ran_out + 1))
        if grep -qv "Out of memory\|^kestrin: [0-9]* marks\? skipped\|^\[Kestrin for Finale\]$\|^Kestrin for Finale error [0-9]*:\?$\|^Error while importing Quavrel file" err; then
          echo "FAIL $name: a message beside running out of memory"; sed 's/^/  /' err; failures=$((failures + 1))
        fi
      else
        echo "FAIL $name: exit $code"; sed 's/^/  /' err
        [ -e doc.doc ] && echo "  (a document was written)"
        failures=$((failures + 1))
      fi
    done
  done
done
echo "out of memory: $ran_out runs ran out of memory and said so, $succeeded succeeded, $failures failed"
if [ "$ran_out" -eq 0 ]; then echo "FAIL no run ran out of memory: the limits prove nothing"; failures=$((failures + 1)); fi
[ "$failures" -eq 0 ]
