#!/usr/bin/env bash
# Runs the built kestrin as a user runs it: its commands, what they print,
# their exit codes, and that a failed or cancelled command writes nothing.
# Usage: kestrin_cli.sh KESTRIN EXAMPLES_DIR DATA_DIR
set -u
kestrin=$1
examples=$2
data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" LC_ALL=C
cd "$work"
failures=0
passed=0

# expect CODE NAME COMMAND...: runs the command, keeps its output in out/err.
expect() {
  local want=$1 name=$2
  shift 2
  "$@" >out 2>err </dev/null
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL $name: exit $got, expected $want"; sed 's/^/  err: /' err; failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}
# has FILE TEXT NAME: the file holds the text.
has() {
  if grep -qF -- "$2" "$1"; then passed=$((passed + 1)); else
    echo "FAIL $3: $1 lacks '$2'"; sed 's/^/  /' "$1"; failures=$((failures + 1)); fi
}
absent() {
  if [ -e "$1" ]; then echo "FAIL $2: $1 was written"; failures=$((failures + 1)); else passed=$((passed + 1)); fi
}

printf 'KestrinHostDocument 1\nversion 2004\nGfhold 1 1 Frame=[1]\n' > song.doc
printf 'KestrinHostDocument 1\nversion 2004\n' > empty.doc

# Help names the exit codes; usage errors are 2.
expect 0 help "$kestrin" --help
has out "Exit codes: 0 success, 1 failure" help
expect 2 "no arguments" "$kestrin"
expect 2 "unknown option" "$kestrin" export song.doc -o x.xml --frobnicate
expect 2 "bad type" "$kestrin" export song.doc -o x.xml --type midi
expect 2 "keep without MuseData" "$kestrin" import "$examples/minuet.xml" -o new.doc --keep k.xml
absent new.doc "keep without MuseData"

# The menu follows the document; the About box shows the version.
expect 0 "menu with music" "$kestrin" menu song.doc
has out "Quavrel Import...	Read a Quavrel File	disabled" "menu with music"
has out "Quavrel Export...	Write a Quavrel File	enabled" "menu with music"
expect 0 "menu of an empty document" "$kestrin" menu empty.doc
has out "Quavrel Import...	Read a Quavrel File	enabled" "menu of an empty document"
expect 0 about "$kestrin" --language de about
has out "Version 5.0.5" about

# Missing files.
expect 1 "missing document" "$kestrin" export nothere.doc -o out.xml
has err "nothere.doc" "missing document"
absent out.xml "missing document"
expect 1 "missing source" "$kestrin" import nothere.xml -o new.doc
absent new.doc "missing source"

# Refused documents: the plug-in's own messages.
expect 1 "export of an empty document" "$kestrin" export empty.doc -o out.xml
has err "Quavrel export cannot be done on an empty file." "export of an empty document"
absent out.xml "export of an empty document"
expect 1 "import into music" "$kestrin" import "$examples/minuet.xml" --into song.doc -o new.doc
has err "Quavrel import can only be done with an empty file." "import into music"
absent new.doc "import into music"

# Two MuseData parts by group, keeping the converted score.
expect 0 "import of parts" "$kestrin" import "$examples/duet/violin.msd" "$examples/duet/cello.msd" \
  --group score -o duet.doc --keep duet.xml
has duet.doc "KestrinHostDocument 1" "import of parts"
has duet.xml "<score-partwise" "import of parts"
has "$XDG_CONFIG_HOME/kestrin/settings" '"ImT"=dword:1' "import of parts"
# A score file into a new document.
expect 0 "import of a score" "$kestrin" import "$examples/minuet.xml" -o minuet-new.doc
has minuet-new.doc "KestrinHostDocument 1" "import of a score"
has minuet-new.doc "    note Tcd=" "import of a score"
# A new document is of the newest host version unless --host-version names
# another year the plug-in knows; any other year is wrong usage.
has minuet-new.doc "version 2005" "import of a score"
for year in 2000 2001 2002 2003 2004 2005; do
  expect 0 "import for $year" "$kestrin" import "$examples/minuet.xml" --host-version "$year" -o "minuet-$year.doc"
  has "minuet-$year.doc" "version $year" "import for $year"
done
for year in 1999 2006 two-thousand; do
  expect 2 "host version $year" "$kestrin" import "$examples/minuet.xml" --host-version "$year" -o "bad-$year.doc"
  absent "bad-$year.doc" "host version $year"
done
expect 2 "host version with --into" "$kestrin" import "$examples/minuet.xml" --into empty.doc --host-version 2003 \
  -o into.doc
absent into.doc "host version with --into"
has duet.doc "    note Tcd=" "import of parts"
expect 2 "parts from two folders" "$kestrin" import "$examples/duet/violin.msd" "$examples/minuet.xml" -o x.doc \
  --type musedata

# A folder that does not exist: the dialog's message, a failure.
expect 1 "missing folder" "$kestrin" export song.doc -o nowhere/out.xml
has err "does not exist." "missing folder"

# An existing output: the question is answered No (cancelled), the file stays.
echo "keep me" > taken.xml
expect 3 "refused overwrite" "$kestrin" export song.doc -o taken.xml
has err "Do you want to replace it?" "refused overwrite"
has err "(yes/no) -> no" "refused overwrite"
has taken.xml "keep me" "refused overwrite"

# A saved document with music exports; the older version goes through the
# stylesheet of the definitions folder that kestrin finds beside itself.
cp "$data/four_notes.doc" minuet.doc
expect 0 export "$kestrin" --quiet export minuet.doc -o minuet.xml
has minuet.xml "<movement-title>A Small Minuet</movement-title>" export
has minuet.xml "Quavrel 1.0 Partwise" export
# --verbose reports the time of each phase.
expect 0 "verbose export" "$kestrin" --quiet --verbose export minuet.doc -o timed.xml
has err "kestrin: open document: " "verbose export"
has err "kestrin: export: " "verbose export"
expect 0 "export 0.6c" "$kestrin" export minuet.doc -o old.xml --v06c
has old.xml "Quavrel 0.6c Partwise" "export 0.6c"
expect 0 "replace" "$kestrin" export minuet.doc -o taken.xml --force
has taken.xml "A Small Minuet" replace
# A document never saved: the export's question, answered No, cancels.
grep -v '^Header' minuet.doc > unsaved.doc
expect 3 "unsaved document" "$kestrin" export unsaved.doc -o unsaved.xml
has err "Do you wish to continue exporting to Quavrel?" "unsaved document"
absent unsaved.xml "unsaved document"
expect 0 "unsaved document, go on" "$kestrin" export unsaved.doc -o unsaved.xml --force
has unsaved.xml "<score-partwise" "unsaved document, go on"

# The remembered settings live in the user's configuration folder.
has "$XDG_CONFIG_HOME/kestrin/settings" "ExOD" settings

# A run killed while it writes an output leaves that output as it was: an
# existing file keeps its content, a new one does not appear. The file-size
# limit kills the process (SIGXFSZ, exit 153) once a file passes 1 KiB, so
# each output below, larger than that, is cut in the middle of its writing;
# the writer's hidden temporary file, the only thing left, shows that the
# kill met the output itself.
# killed NAME TARGET COMMAND...: runs the command under the limit.
killed() {
  local name=$1 target=$2
  shift 2
  local before=absent
  [ -e "$target" ] && before=$(cat "$target")
  # (the shell's own report of the kill is not wanted in the output)
  { ( ulimit -f 1; exec "$@" ) >out 2>err </dev/null; } 2>/dev/null
  local got=$? after=absent
  [ -e "$target" ] && after=$(cat "$target")
  local dir base
  dir=$(dirname "$target") base=$(basename "$target")
  if [ "$got" -ne 153 ]; then
    echo "FAIL $name: exit $got, expected to be killed while writing"; sed 's/^/  err: /' err
    failures=$((failures + 1))
  elif [ "$after" != "$before" ]; then
    echo "FAIL $name: $target changed"; failures=$((failures + 1))
  elif ! ls -a "$dir" | grep -q "^\.$base\.......$"; then
    echo "FAIL $name: the kill did not meet the writing of $target"; ls -a "$dir"; failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
  rm -f "$dir/.$base".??????
}
expect 0 "a larger document" "$kestrin" --quiet import "$data/../import/loading.xml" -o large.doc
echo "an older score" > kept-score.xml
echo "an older part" > kept-part.msd
cp minuet.doc kept.doc
for target in kept-score.xml new-score.xml; do
  killed "score file $target" "$target" "$kestrin" --quiet export large.doc -o "$target" --force
  killed "0.6c file $target" "$target" "$kestrin" --quiet export large.doc -o "$target" --force --v06c
done
for target in kept-part.msd new-part.msd; do
  killed "MuseData part $target" "$target" "$kestrin" --quiet export large.doc -o "$target" --force
done
for target in kept.doc new.doc; do
  killed "document $target" "$target" "$kestrin" --quiet import "$data/../import/loading.xml" -o "$target"
done
killed "kept score of a MuseData import" duet-kept.xml "$kestrin" --quiet import "$examples/duet/violin.msd" \
  "$examples/duet/cello.msd" --group score -o duet-killed.doc --keep duet-kept.xml
absent duet-killed.doc "kept score of a MuseData import"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
