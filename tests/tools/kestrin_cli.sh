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
# same FILE COPY NAME: the file is byte for byte its copy.
same() {
  if cmp -s "$1" "$2"; then passed=$((passed + 1)); else echo "FAIL $3: $1 changed"; failures=$((failures + 1)); fi
}
absent() {
  if [ -e "$1" ]; then echo "FAIL $2: $1 was written"; failures=$((failures + 1)); else passed=$((passed + 1)); fi
}
# lacks FILE TEXT NAME: the file does not hold the text.
lacks() {
  if grep -qF -- "$2" "$1"; then echo "FAIL $3: $1 holds '$2'"; sed 's/^/  /' "$1"; failures=$((failures + 1)); else
    passed=$((passed + 1)); fi
}
# read_only PATH WHAT: sets ro_run to what runs a command with PATH (a folder
# or a file) mounted read-only, for the super user, who may write it all the same;
# nothing for anyone else (whose own rights the caller takes away), and
# "skip" where no mount namespace is to be had.
read_only() {
  ro_run=()
  [ "$(id -u)" -eq 0 ] || return 0
  if unshare -rm true 2>/dev/null; then
    ro_run=(unshare -rm bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' - "$1")
  else
    ro_run=(skip)
    echo "note: the super user without a mount namespace: $2 is not tried"
  fi
}
# printable FILE NAME: no control character but line feed and tab reaches the
# terminal, and the file stays short.
printable() {
  if tr -d '\n\t' < "$1" | LC_ALL=C grep -q '[[:cntrl:]]'; then
    echo "FAIL $2: control characters in $1"; cat -v "$1" | sed 's/^/  /'; failures=$((failures + 1))
  elif [ "$(wc -c < "$1")" -gt 800 ]; then
    echo "FAIL $2: $1 holds $(wc -c < "$1") bytes"; failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

printf 'KestrinHostDocument 1\nversion 2004\nGfhold 1 1 Frame=[1]\n' > song.doc
printf 'KestrinHostDocument 1\nversion 2004\n' > empty.doc

# Help names the exit codes; usage errors are 2.
expect 0 help "$kestrin" --help
has out "Exit codes: 0 success, 1 failure" help
expect 2 "no arguments" "$kestrin"
expect 2 "unknown option" "$kestrin" export song.doc -o x.xml --frobnicate
expect 2 "bad type" "$kestrin" export song.doc -o x.xml --type midi
# The options of a MuseData import with a score would be passed over.
for option in "--keep k.xml" "--group score"; do
  # shellcheck disable=SC2086
  expect 2 "$option without MuseData" "$kestrin" import "$examples/minuet.xml" -o new.doc $option
  has err "kestrin: ${option% *} applies to MuseData imports" "$option without MuseData"
  absent new.doc "$option without MuseData"
done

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
has err "kestrin: nothere.doc: no such file" "missing document"
absent out.xml "missing document"
expect 1 "missing source" "$kestrin" import nothere.xml -o new.doc
has err "kestrin: nothere.xml: no such file" "missing source"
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

# A folder that does not exist: the dialog's message, a failure, said
# before any work in the import's words.
expect 1 "missing folder" "$kestrin" export song.doc -o nowhere/out.xml
has err "kestrin: -o nowhere/out.xml: Folder $work/nowhere does not exist." "missing folder"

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

# Global options stand before or after the command.
expect 0 "options after the command" "$kestrin" import "$examples/minuet.xml" -o late.doc --quiet --verbose \
  --language de
has err "kestrin: import: " "options after the command"
has late.doc "KestrinHostDocument 1" "options after the command"
expect 0 "help names where options go" "$kestrin" --help
has out "before or after the command" "help names where options go"
has out "unless --force is given" "help names where options go"

# An existing output of an import is replaced only with --force: without it
# the question is answered No and every byte stays.
cp minuet.doc before.doc
cp minuet.doc asked.doc
cp minuet.xml kept-asked.xml
expect 3 "import over a document" "$kestrin" import "$examples/minuet.xml" -o asked.doc
has err "asked.doc already exists." "import over a document"
has err "(yes/no) -> no" "import over a document"
expect 3 "import over a kept score" "$kestrin" import "$examples/duet/violin.msd" "$examples/duet/cello.msd" \
  -o asked-new.doc --keep kept-asked.xml
has err "kept-asked.xml already exists." "import over a kept score"
same asked.doc before.doc "import over a document"
same kept-asked.xml minuet.xml "import over a kept score"
absent asked-new.doc "import over a kept score"
expect 0 "import over, forced" "$kestrin" import "$examples/minuet.xml" -o asked.doc --force
has err "(yes/no) -> yes" "import over, forced"
has asked.doc "    note Tcd=" "import over, forced"
# --quiet prints no question that --force answered; a refusal it prints.
expect 0 "import over, forced, quiet" "$kestrin" import "$examples/minuet.xml" -o asked.doc --force --quiet
lacks err "already exists" "import over, forced, quiet"
expect 0 "export over, forced, quiet" "$kestrin" export minuet.doc -o taken.xml --force --quiet
lacks err "already exists" "export over, forced, quiet"
expect 0 "unsaved document, forced, quiet" "$kestrin" export unsaved.doc -o unsaved.xml --force --quiet
lacks err "continue exporting" "unsaved document, forced, quiet"
expect 3 "import over, quiet" "$kestrin" import "$examples/minuet.xml" -o asked.doc --quiet
has err "(yes/no) -> no" "import over, quiet"
# A bad input is named before any question about the output, and the
# output stays: an empty file, a document to import into that is none.
: > empty.xml
expect 1 "empty score over a document" "$kestrin" import empty.xml -o asked.doc
has err "kestrin: empty.xml: the file is empty" "empty score over a document"
lacks err "already exists" "empty score over a document"
cp "$examples/duet/violin.msd" full-part.msd
: > empty-part.msd
expect 1 "empty part over a document" "$kestrin" import full-part.msd empty-part.msd -o asked.doc
has err "kestrin: empty-part.msd: the file is empty" "empty part over a document"
expect 1 "no document to import into" "$kestrin" import "$examples/minuet.xml" --into empty.xml -o asked.doc
has err "kestrin: empty.xml: the file is empty" "no document to import into"
lacks err "already exists" "no document to import into"
has asked.doc "    note Tcd=" "bad inputs over a document"

# An output that is one of the inputs is wrong usage, whatever the name.
cp "$examples/minuet.xml" mine.xml
cp mine.xml mine-before.xml
ln -s mine.xml mine-link.xml
expect 2 "import over its score" "$kestrin" import mine.xml -o mine.xml --force
has err "-o mine.xml is also an input" "import over its score"
expect 2 "import over its score, linked" "$kestrin" import mine.xml -o mine-link.xml --force
expect 2 "import into and over a document" "$kestrin" import mine.xml --into empty.doc -o ./empty.doc --force
expect 2 "kept score over a part" "$kestrin" import "$examples/duet/violin.msd" -o x.doc --keep "$examples/duet/violin.msd"
expect 2 "kept score over the document" "$kestrin" import "$examples/duet/violin.msd" -o x.doc --keep x.doc
expect 2 "export over its document" "$kestrin" export minuet.doc -o minuet.doc --force --type quavrel
same mine.xml mine-before.xml "import over its score"
absent x.doc "kept score over the document"

# --part names a part of the score from 1; anything else is wrong usage, and
# a part beyond the score is a failure naming the parts there are.
for part in abc 0 -1 2.5 ""; do
  expect 2 "--part '$part'" "$kestrin" export minuet.doc -o part.msd --part "$part"
  absent part.msd "--part '$part'"
done
expect 0 "--part 1" "$kestrin" export minuet.doc -o part.msd --part 1
expect 1 "--part beyond the score" "$kestrin" export minuet.doc -o part9.msd --part 9
has err "the score has 1 part" "--part beyond the score"
absent part9.msd "--part beyond the score"

# A folder that does not exist for an import's output: said before any work.
expect 1 "kept score in a missing folder" "$kestrin" import "$examples/duet/violin.msd" -o nokeep.doc \
  --keep nowhere/k.xml
has err "--keep nowhere/k.xml: Folder $work/nowhere does not exist." "kept score in a missing folder"
absent nokeep.doc "kept score in a missing folder"

# Scores from other programs: a DOCTYPE that names the definitions by another
# identifier, a web address or a file beside the score imports offline,
# validated against ours (the log says so); without a network where the
# system lets a user take it away, and with no socket opened where the calls
# can be traced.
offline=()
if unshare -rn true 2>/dev/null; then offline=(unshare -rn); else echo "note: no network namespace, run with the network"; fi
traceable=false
ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null true 2>/dev/null && traceable=true
# traced LOG CALLS COMMAND...: the command under strace, its CALLS written to LOG.
traced() {
  local log=$1 calls=$2
  shift 2
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace="$calls" -o "$log" "$@"
}
mkdir beside
# Read, the definitions beside the score would refuse it.
echo '<!ELEMENT score-partwise EMPTY>' > beside/partwise.dtd
doctype='<!DOCTYPE score-partwise PUBLIC "-\/\/Velorin\/\/DTD Quavrel 1.0 Partwise\/\/EN" "http:\/\/www.velorin.example\/dtds\/partwise.dtd">'
other_public='<!DOCTYPE score-partwise PUBLIC "-\/\/Someone Else\/\/DTD Scores 3.1 Partwise\/\/EN" "http:\/\/scores.example\/dtds\/partwise.dtd">'
sed "s/$doctype/$other_public/" "$examples/minuet.xml" > other-public.xml
sed "s/$doctype/<!DOCTYPE score-partwise SYSTEM 'https:\/\/scores.example\/partwise'>/" "$examples/minuet.xml" > web.xml
sed "s/$doctype/<!DOCTYPE score-partwise SYSTEM \"partwise.dtd\">/" "$examples/minuet.xml" > beside/score.xml
for score in other-public.xml web.xml beside/score.xml; do
  name="foreign DOCTYPE $score"
  grep -q '<!DOCTYPE score-partwise PUBLIC "-//Velorin' "$score" && { echo "FAIL $name: not rewritten"; failures=$((failures + 1)); }
  rm -f foreign.doc
  if $traceable; then
    expect 0 "$name" traced net.log network "${offline[@]}" "$kestrin" import "$score" -o foreign.doc
    if grep -E 'connect\(|AF_INET' net.log >/dev/null; then echo "FAIL $name: the network was used"; grep -E 'connect\(|AF_INET' net.log; failures=$((failures + 1)); fi
  else
    expect 0 "$name" "${offline[@]}" "$kestrin" import "$score" -o foreign.doc
  fi
  has foreign.doc "    note Tcd=" "$name"
  # A remark, not a failure: the log says so, and the summary names it.
  has "$XDG_STATE_HOME/kestrin/KestrinError.log" \
    "	Notice	$work/$score: its DOCTYPE names definitions that are never read here" "$name"
  has err "kestrin: 0 marks skipped, 0 values held, 1 notice; 1 line in the log $XDG_STATE_HOME/kestrin/KestrinError.log" \
    "$name"
done
# Invalid by our definitions: our message, naming the file and the line.
sed '/<part-list>/,/<\/part-list>/d' other-public.xml > other-invalid.xml
expect 1 "foreign DOCTYPE, invalid" "${offline[@]}" "$kestrin" import other-invalid.xml -o invalid.doc
has err "Error in XML file: " "foreign DOCTYPE, invalid"
has err "$work/other-invalid.xml" "foreign DOCTYPE, invalid"
has err "Line 3, position 1: <score-partwise>" "foreign DOCTYPE, invalid"
absent invalid.doc "foreign DOCTYPE, invalid"
# The refusal is the run's error, though the definitions' verdict is no log
# line: the summary counts what happened.
has err "kestrin: 0 marks skipped, 0 values held, 1 notice, 1 error; 1 line in the log $XDG_STATE_HOME/kestrin/KestrinError.log" \
  "foreign DOCTYPE, invalid"
# A document that is no score keeps its DOCTYPE: the message says which
# definitions were not read, and no line where there is none.
printf '<!DOCTYPE opus SYSTEM "http://scores.example/opus.dtd">\n<opus/>\n' > opus.xml
expect 1 "foreign document" "$kestrin" import opus.xml -o opus.doc
has err "http://scores.example/opus.dtd" "foreign document"
if grep -q "Line 0" err; then echo "FAIL foreign document: a line 0"; failures=$((failures + 1)); fi

# The remembered settings: one replacement of the file per command, even the
# first, which writes every default.
if $traceable; then
  for cmd in "import $examples/minuet.xml -o once.doc" "export once.doc -o once.xml --force"; do
    # shellcheck disable=SC2086
    XDG_CONFIG_HOME="$work/once" expect 0 "settings once: $cmd" traced renames.log rename,renameat,renameat2 \
      "$kestrin" $cmd
    written=$(grep -c 'once/kestrin/settings"' renames.log)
    if [ "$written" -ne 1 ]; then echo "FAIL settings once: $cmd replaced the file $written times"; failures=$((failures + 1)); fi
  done
else
  echo "note: strace cannot run here; the settings file's replacements are not counted"
fi

# A remembered value that cannot be read or written costs that value, never
# the conversion: a folder path longer than the value's buffer ...
long="$work"
while [ ${#long} -le 1100 ]; do long="$long/$(printf 'f%.0s' $(seq 200))"; done
mkdir -p "$long"
expect 0 "long folder stored" "$kestrin" export minuet.doc -o "$long/out.xml"
has "$XDG_CONFIG_HOME/kestrin/settings" '"ExOD"=sz:"'"$long"'"' "long folder stored"
expect 0 "after a long folder: export" "$kestrin" export minuet.doc -o after-long.xml
# The closing line names the document an export read.
has err "in the log $XDG_STATE_HOME/kestrin/KestrinError.log; read minuet.doc" "after a long folder: export"
expect 0 "after a long folder: import" "$kestrin" import "$examples/minuet.xml" -o after-long.doc
has "$XDG_STATE_HOME/kestrin/KestrinError.log" "Could not read string registry value ExOD" "after a long folder"
# ... and a settings file that cannot be written (read-only; for the super
# user, who may write it all the same, its folder is mounted read-only).
settings="$XDG_CONFIG_HOME/kestrin/settings"
cp "$settings" settings-before
chmod a-w "$settings"
read_only "$XDG_CONFIG_HOME/kestrin" "the read-only settings file"
readonly_run=("${ro_run[@]}")
if [ "${readonly_run[0]:-}" != skip ]; then
  mkdir ro-out
  expect 0 "read-only settings: export" "${readonly_run[@]}" "$kestrin" export minuet.doc -o ro-out/x.xml
  # (the export's new folder is what it would remember; the run goes on,
  # so that is a remark, not an error)
  has err "kestrin: 0 marks skipped, 0 values held, 1 notice; 1 line in the log $XDG_STATE_HOME/kestrin/KestrinError.log" \
    "read-only settings: export"
  expect 0 "read-only settings: import" "${readonly_run[@]}" "$kestrin" import "$examples/minuet.xml" -o ro-out/x.doc
  has ro-out/x.doc "    note Tcd=" "read-only settings: import"
  has "$XDG_STATE_HOME/kestrin/KestrinError.log" "Could not write the remembered settings to $settings" \
    "read-only settings"
  same "$settings" settings-before "read-only settings"
fi
chmod u+w "$settings"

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
# (a score that logs nothing: an import's log line would meet the limit first)
for target in kept.doc new.doc; do
  killed "document $target" "$target" "$kestrin" --quiet import "$examples/minuet.xml" -o "$target" --force
done
killed "kept score of a MuseData import" duet-kept.xml "$kestrin" --quiet import "$examples/duet/violin.msd" \
  "$examples/duet/cello.msd" --group score -o duet-killed.doc --keep duet-kept.xml
absent duet-killed.doc "kept score of a MuseData import"

# A first run logs nothing: the settings start from what the installer leaves.
# A document kestrin saved holds its file-information header, so its export
# asks no question, title or none.
first=(env XDG_CONFIG_HOME="$work/first/config" XDG_STATE_HOME="$work/first/state")
expect 0 "first run: import" "${first[@]}" "$kestrin" import "$data/untitled.xml" -o untitled.doc
lacks err "in the log" "first run: import"
has untitled.doc "Header CreatedYear=" "first run: import"
expect 0 "first run: export without a title" "${first[@]}" "$kestrin" export untitled.doc -o untitled.xml
lacks err "Quavrel" "first run: export without a title"
has untitled.xml "<part-name>Oboe</part-name>" "first run: export without a title"
absent "$work/first/state/kestrin/KestrinError.log" "first run"

# Marks skipped and values held: one line at the end, with the counts (each
# mark, though the part's two lyrics of a kind share one line) and where the
# log is; --verbose prints the log's lines before it. The exit
# code stays 0.
log="$XDG_STATE_HOME/kestrin/KestrinError.log"
lossy="$data/../odd/lyrics_numbered_zero_and_a_tempo_with_a_fraction.xml"
expect 0 "summary" "$kestrin" import "$lossy" -o lossy.doc
has err "kestrin: 2 marks skipped, 1 value held; 2 lines in the log $log" summary
lacks err "Skipped lyric" summary
has "$log" "	Warning	Skipped lyric in part 1, measure 1: the part's 2 syllables whose number names no verse are left out: number 0 (2)" summary
has "$log" "	Notice	Part 1, measure 1: the tempo 66.5 is held as 66" summary
expect 0 "summary, verbose" "$kestrin" --verbose import "$lossy" -o lossy.doc --force
has err "kestrin: warning: Skipped lyric in part 1, measure 1: the part's 2 syllables whose number names no verse are left out: number 0 (2)" "summary, verbose"
has err "kestrin: notice: Part 1, measure 1: the tempo 66.5 is held as 66" "summary, verbose"
has err "kestrin: 2 marks skipped, 1 value held; 2 lines in the log $log" "summary, verbose"
# Marks skipped, a value held and a remark in one run: each counted, so the
# counts account for every line.
sed "s/$doctype/$other_public/" "$lossy" > lossy-foreign.xml
expect 0 "summary with a remark" "$kestrin" --verbose import lossy-foreign.xml -o lossy-foreign.doc
has err "kestrin: notice: $work/lossy-foreign.xml: its DOCTYPE names definitions that are never read here" \
  "summary with a remark"
has err "kestrin: 2 marks skipped, 1 value held, 1 notice; 3 lines in the log $log" "summary with a remark"
expect 0 "no summary" "$kestrin" import "$data/untitled.xml" -o clean.doc
lacks err "in the log" "no summary"
# Every run's lines follow a line naming its command, of the kind Run (no
# count names it): two imports into one log, and each line tells its input.
held="$data/../odd/direction_offset_past_what_a_position_holds.xml"
XDG_STATE_HOME="$work/two" expect 0 "two runs: the first" "$kestrin" import "$lossy" -o "two runs.doc"
has err "kestrin: 2 marks skipped, 1 value held; 2 lines in the log" "two runs: the first"
XDG_STATE_HOME="$work/two" expect 0 "two runs: the second" "$kestrin" --quiet import "$held" -o two.doc
awk -F '\t' '{ sub(/\r$/, "") } $2 == "Run" { run = $3; next } { print run " <- " $2 ": " $3 }' "$work/two/kestrin/KestrinError.log" > runs
first="kestrin import $lossy -o 'two runs.doc' <- "
has runs "${first}Warning: Skipped lyric in part 1, measure 1: the part's 2 syllables whose number names no verse are left out: number 0 (2)" "two runs"
has runs "${first}Notice: Part 1, measure 1: the tempo 66.5 is held as 66" "two runs"
has runs "kestrin --quiet import $held -o two.doc <- Notice: Part 1, measure 1: the offset" "two runs"
if [ "$(wc -l < runs)" -ne 3 ] || [ "$(grep -c "	Run	" "$work/two/kestrin/KestrinError.log")" -ne 2 ]; then
  echo "FAIL two runs: each run's lines after one line naming it"; sed 's/^/  /' "$work/two/kestrin/KestrinError.log"
  failures=$((failures + 1))
fi
# The closing line names what the run read, after the counts (where scripts
# read them): the lines of a loop over several songs tell them apart, and
# a MuseData import names its parts, or the folder given.
for song in "$lossy" lossy-foreign.xml; do
  expect 0 "summary names $song" "$kestrin" import "$song" -o named.doc --force
  has err "kestrin: 2 marks skipped, 1 value held" "summary names $song"
  has err "lines in the log $log; read $song" "summary names $song"
done
expect 0 "summary names the parts" "$kestrin" import "$examples/duet/violin.msd" "$examples/duet/cello.msd" \
  -o named.doc --force
has err "in the log $log; read $examples/duet/violin.msd, $examples/duet/cello.msd" "summary names the parts"
expect 0 "summary names the folder" "$kestrin" import "$examples/duet" -o named.doc --force
has err "in the log $log; read $examples/duet" "summary names the folder"
lacks err "violin.msd" "summary names the folder"
# Counts of what happened: an offset past what the host holds keeps its mark
# where it is written, a value held and nothing else (no internal error
# beside it); a run refused part of the way is one error, whatever it logged.
expect 0 "summary, a value held" "$kestrin" --verbose import "$data/../odd/direction_offset_past_what_a_position_holds.xml" \
  -o held.doc
has err "kestrin: 0 marks skipped, 1 value held; 1 line in the log $log" "summary, a value held"
lacks err "kestrin: error:" "summary, a value held"
expect 1 "summary, refused" "$kestrin" --verbose import "$data/../odd/note_duration_past_32_bits.xml" -o refused.doc
has err "kestrin: error: GetActualDuration overflow" "summary, refused"
has err "kestrin: 0 marks skipped, 0 values held, 1 error; 2 lines in the log $log" "summary, refused"
absent refused.doc "summary, refused"
# A MuseData part the export writes says each kind of mark it cannot hold
# once, with its count, values and every measure, and the summary counts
# each mark: four turns whose second accidental mark the notation field
# cannot hold, three staccatissimos and two quarter tones.
turns="$data/../musedata/ornaments_a_musedata_part_cannot_hold.xml"
expect 0 "MuseData marks: import" "$kestrin" import "$turns" -o turns.doc
expect 0 "MuseData marks" "$kestrin" export turns.doc -o turns.msd --type musedata
has err "kestrin: 7 marks skipped, 2 values held; 3 lines in the log $log; read turns.doc" "MuseData marks"
has "$log" "	Warning	Skipped second accidental mark of an ornament in part 1, measure 1: the part's 4 second \
accidental marks of an ornament are not written: MuseData's notation field holds one accidental mark behind each \
ornament: \"flat\" 3, \"natural\" 1; measures 1-3 and 5" "MuseData marks"
has "$log" "	Warning	Skipped staccatissimo mark in part 1, measure 2: the part's 3 staccatissimo marks are not \
written: MuseData's notation field has no code for them; measures 2, 4 and 6" "MuseData marks"
# Marks held in a nearer form by the dozen (cautionary, parenthesised and
# bracketed accidentals, notes without a stem, spiccatos, shakes): one line a
# kind a part with its count and every measure, and the summary counts each.
held_plain="$data/../import/other_programs/marks_held_in_a_nearer_form_in_several_measures.xml"
expect 0 "marks held plain" "$kestrin" import "$held_plain" -o held-plain.doc
has err "kestrin: 0 marks skipped, 23 values held; 8 lines in the log $log" "marks held plain"
has "$log" "	Notice	Part 1, measure 1: the part's 4 cautionary accidentals are held as plain accidentals: a note of \
the host holds no cautionary accidental; measures 1, 2, 5 and 7" "marks held plain"
has "$log" "	Notice	Part 1, measure 2: the part's 3 accidentals in parentheses are held as plain accidentals: a \
note of the host holds no accidental in parentheses; measures 2 and 5" "marks held plain"
has "$log" "	Notice	Part 1, measure 1: the part's 4 notes and chords without a stem (stem none) are held with the \
stems the host gives them; measures 1 and 4-6" "marks held plain"
has "$log" "	Notice	Part 2, measure 3: a shake is held as an inverted mordent: the host's ornaments have no shake" \
  "marks held plain"
# A MuseData edition's print suggestions left out at its directions' texts:
# one line a kind naming every line of the file, and each counted.
suggestions="$data/../musedata/print_suggestions_inside_direction_texts.md"
expect 0 "print suggestions" "$kestrin" import "$suggestions" -o suggestions.doc --type musedata
has err "kestrin: 10 marks skipped, 0 values held, 3 notices; 6 lines in the log $log" "print suggestions"
has "$log" "	Warning	Skipped print suggestions on lines 15, 19, 23-25 and 32 of MuseData file \
print_suggestions_inside_direction_texts.md: the part's 6 print suggestions at a column inside a direction's text \
are left out (the score holds a direction's font as a whole): \"C31:f1\" in \"più p\" (2), \"C31:f1\" in \"più f\" \
(3), \"C32:f14\" in \"sempre f\" (1)" "print suggestions"

# A score that may not be read: said so, and why, before any work (for the
# super user, who may read it all the same, without the rights that let it).
cp "$examples/minuet.xml" unread.xml
chmod a-r unread.xml
no_read=()
if [ "$(id -u)" -eq 0 ]; then
  if setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
    no_read=(setpriv --bounding-set -dac_override,-dac_read_search)
  else
    no_read=(skip)
    echo "note: the super user cannot give up its rights here: an unreadable score is not tried"
  fi
fi
if [ "${no_read[0]:-}" != skip ]; then
  expect 1 "unreadable score" "${no_read[@]}" "$kestrin" import unread.xml -o asked.doc
  has err "kestrin: unread.xml: the file cannot be read: Permission denied" "unreadable score"
  lacks err "Error in XML file" "unreadable score"
  lacks err "already exists" "unreadable score"
fi

# Bad input: a message in plain words, never the file's raw bytes.
head -c 3000 "$kestrin" > binary.xml
expect 1 "binary file" "$kestrin" import binary.xml -o binary.doc
has err "Error in XML file: " "binary file"
lacks err "--type musedata" "binary file"
printable err "binary file"
cp "$examples/duet/violin.msd" violin.md
expect 1 "MuseData part not named .msd" "$kestrin" import violin.md -o violin.doc
has err "Error in XML file: " "MuseData part not named .msd"
has err "kestrin: violin.md is text but no XML score: a MuseData part is imported with --type musedata" \
  "MuseData part not named .msd"
expect 0 "MuseData part named .md, its type given" "$kestrin" import violin.md --type musedata -o violin.doc
absent binary.doc "binary file"
printf 'PK\003\004\024\000\010\000\010\000\033[2J\377\376' > score.mxl
expect 1 "compressed score" "$kestrin" import score.mxl -o compressed.doc
has err "score.mxl is a compressed score" "compressed score"
has err "unpack it first" "compressed score"
printable err "compressed score"
absent compressed.doc "compressed score"
# A folder stands for its MuseData parts, in name order.
expect 0 "folder of parts" "$kestrin" import "$examples/duet" -o folder.doc
has folder.doc "    note Tcd=" "folder of parts"
mkdir -p no-parts
echo "not a part" > no-parts/readme.txt
expect 1 "folder without parts" "$kestrin" import no-parts -o no-parts.doc
has err "no-parts: the folder holds no MuseData parts" "folder without parts"
expect 2 "folder among files" "$kestrin" import "$examples/duet" "$examples/duet/violin.msd" -o x.doc
expect 2 "folder as Quavrel" "$kestrin" import "$examples/duet" --type quavrel -o x.doc
absent no-parts.doc "folder without parts"
absent x.doc "folder as Quavrel"
# More measures than a document holds: the message names the limit.
{
  sed -n '1,/<\/attributes>/p' "$data/untitled.xml"
  echo '<note><rest/><duration>2</duration></note></measure>'
  seq 2 32768 | sed 's|.*|<measure number="&"><note><rest/><duration>2</duration></note></measure>|'
  echo '</part></score-partwise>'
} > measures.xml
expect 1 "measure limit" "$kestrin" --quiet import measures.xml -o measures.doc
has err "Part 1 has 32768 measures, and a document holds at most 32,767" "measure limit"
printable err "measure limit"
absent measures.doc "measure limit"
# A folder that cannot be written: named before any work (for the super
# user, who may write it all the same, it is mounted read-only).
mkdir locked
chmod a-w locked
read_only "$work/locked" "the read-only folder"
run_locked=("${ro_run[@]}")
if [ "${run_locked[0]:-}" != skip ]; then
  expect 1 "read-only folder: import" "${run_locked[@]}" "$kestrin" import "$examples/minuet.xml" -o locked/x.doc
  has err "-o locked/x.doc: the folder $work/locked cannot be written" "read-only folder: import"
  expect 1 "read-only folder: kept score" "${run_locked[@]}" "$kestrin" import "$examples/duet/violin.msd" \
    -o kept-elsewhere.doc --keep locked/k.xml
  has err "--keep locked/k.xml: the folder $work/locked cannot be written" "read-only folder: kept score"
  absent kept-elsewhere.doc "read-only folder: kept score"
  expect 1 "read-only folder: export" "${run_locked[@]}" "$kestrin" export minuet.doc -o locked/x.xml
  has err "-o locked/x.xml: the folder $work/locked cannot be written" "read-only folder: export"
fi
chmod u+w locked
# An existing output that cannot be written is not replaced, though a rename
# in its folder would replace it: named before any work and before the
# question, whatever --force says (for the super user, who may write it all
# the same, the file is mounted read-only).
why="Permission denied"
[ "$(id -u)" -eq 0 ] && why="Read-only file system"
for target in ro.xml ro.doc ro-kept.xml; do
  echo "keep me" > "$target"
  chmod a-w "$target"
done
read_only "$work/ro.xml" "a read-only output file"
if [ "${ro_run[0]:-}" != skip ]; then
  expect 1 "read-only file: export" "${ro_run[@]}" "$kestrin" export minuet.doc -o ro.xml --force
  has err "kestrin: -o ro.xml: the file $work/ro.xml cannot be replaced: $why" "read-only file: export"
  lacks err "already exists" "read-only file: export"
  read_only "$work/ro.doc" "a read-only output file"
  expect 1 "read-only file: import" "${ro_run[@]}" "$kestrin" import "$examples/minuet.xml" -o ro.doc --force
  has err "kestrin: -o ro.doc: the file $work/ro.doc cannot be replaced: $why" "read-only file: import"
  lacks err "already exists" "read-only file: import"
  read_only "$work/ro-kept.xml" "a read-only output file"
  expect 1 "read-only file: kept score" "${ro_run[@]}" "$kestrin" import "$examples/duet" -o ro-new.doc \
    --keep ro-kept.xml --force
  has err "kestrin: --keep ro-kept.xml: the file $work/ro-kept.xml cannot be replaced: $why" "read-only file: kept score"
  absent ro-new.doc "read-only file: kept score"
  for target in ro.xml ro.doc ro-kept.xml; do has "$target" "keep me" "read-only file $target"; done
fi
chmod u+w ro.xml ro.doc ro-kept.xml
# A folder named as a document or an output: said in plain words, a
# failure, nothing written and no question asked.
mkdir -p a-folder
expect 1 "folder as the document: export" "$kestrin" export a-folder -o from-folder.xml
has err "kestrin: a-folder is a folder, not a document" "folder as the document: export"
absent from-folder.xml "folder as the document: export"
expect 1 "folder as the document: menu" "$kestrin" menu a-folder
has err "kestrin: a-folder is a folder, not a document" "folder as the document: menu"
expect 1 "folder as the document: --into" "$kestrin" import "$examples/minuet.xml" --into a-folder -o into-folder.doc
has err "kestrin: --into a-folder is a folder, not a document" "folder as the document: --into"
absent into-folder.doc "folder as the document: --into"
expect 1 "folder as the output: export" "$kestrin" export minuet.doc -o a-folder --force
has err "kestrin: -o a-folder is a folder; name the file to write" "folder as the output: export"
expect 1 "folder as the output: import" "$kestrin" import "$examples/minuet.xml" -o a-folder --force
has err "kestrin: -o a-folder is a folder; name the file to write" "folder as the output: import"
lacks err "already exists" "folder as the output: import"
expect 1 "folder as the kept score" "$kestrin" import "$examples/duet" -o kept-folder.doc --keep a-folder --force
has err "kestrin: --keep a-folder is a folder; name the file to write" "folder as the kept score"
absent kept-folder.doc "folder as the kept score"

# Options that would do nothing are wrong usage.
expect 2 "--part with a Quavrel output" "$kestrin" export minuet.doc -o part2.xml --part 2
has err "--part applies to a MuseData output" "--part with a Quavrel output"
absent part2.xml "--part with a Quavrel output"
expect 2 "--v06c with a MuseData output" "$kestrin" export minuet.doc -o old.msd --v06c
absent old.msd "--v06c with a MuseData output"
for place in before after; do
  if [ $place = before ]; then cmd=("$kestrin" --version export minuet.doc -o version.xml); else
    cmd=("$kestrin" export minuet.doc -o version.xml --version); fi
  expect 2 "--version $place a command" "${cmd[@]}"
  has err "--version is given alone" "--version $place a command"
  lacks out "Kestrin for Finale" "--version $place a command"
  absent version.xml "--version $place a command"
done
expect 2 "kept score as the document" "$kestrin" import "$examples/duet/violin.msd" -o kd.doc --keep kd.doc
has err "--keep kd.doc is also the document written (-o)" "kept score as the document"
# The question before replacing a document is titled for the document.
expect 3 "replace a document" "$kestrin" import "$examples/minuet.xml" -o clean.doc
has err "[Save Document As]" "replace a document"

# Progress on a terminal, from the start: the reading of the file is a job
# of its own, whose empty bar is drawn before the file is read, then the
# import's job. Each job's bar is drawn again only when it changes, so a
# score of a thousand measures (two thousand steps and more) draws each at
# most once a percent and a cell of the bar: 141 times a line.
if command -v script >/dev/null; then
  {
    sed -n '1,/<\/attributes>/p' "$data/untitled.xml"
    echo '<note><rest/><duration>2</duration></note></measure>'
    seq 2 1000 | sed 's|.*|<measure number="&"><note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><type>half</type></note></measure>|'
    echo '</part></score-partwise>'
  } > thousand.xml
  expect 0 "progress" script -qec "'$kestrin' import thousand.xml -o thousand.doc" /dev/null
  empty="[$(printf '%40s' '')] 0%"
  bars=$(grep -c $'\r\[' out)
  first=$(grep -m1 $'\r\[' out | awk -F'\r' '{ for (i = 1; i <= NF; i++) if (substr($i, 1, 1) == "[") { print $i; exit } }')
  most=$(grep $'\r\[' out | awk -F'\r\\[' '{ if (NF - 1 > m) m = NF - 1 } END { print m + 0 }')
  if [ "$bars" -ne 2 ] || [ "$first" != "$empty" ] || [ "$most" -lt 1 ] || [ "$most" -gt 141 ]; then
    echo "FAIL progress: $bars bars, the first drawn as '$first', a bar drawn up to $most times"
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
  has out "100%" progress
else
  echo "note: no script command: the progress bar on a terminal is not tried"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
