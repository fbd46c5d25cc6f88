#!/bin/bash
# Whether two kestrins import every file under tests/data and examples alike:
# each score file (.xml) and each MuseData file (.md, .msd) alone, the
# MuseData files named alike but for a closing number together, and each
# folder of .msd files; MuseData imports keep their score (--keep). Each
# document that imports is exported again as a score. Compares, run by run,
# the exit code, standard output and error, the document, the kept score,
# the exported score and the error log (without its time stamps); prints
# each difference and the number of runs.
#
#   bench/compare_imports.sh OLD_KESTRIN NEW_KESTRIN
#
# Both run in the same folder with the same paths, one after the other, so
# that messages naming files compare equal; the folder of each kestrin (where
# its definitions are) reads as "KESTRIN/".
set -u
old=$(realpath "${1:?usage: $0 OLD_KESTRIN NEW_KESTRIN}")
new=$(realpath "${2:?usage: $0 OLD_KESTRIN NEW_KESTRIN}")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of a kestrin: its results into the folder `into`.
run() {
  local kestrin=$1 into=$2
  shift 2
  rm -rf "$work/run" && mkdir -p "$work/run/home" "$into"
  (
    cd "$work/run" || exit 1
    export HOME="$work/run/home" XDG_STATE_HOME="$work/run/home/state" XDG_CONFIG_HOME="$work/run/home/config"
    "$kestrin" import "$@" -o doc.kdoc --force -q > import.out 2> import.err
    echo $? > import.rc
    if [ -f doc.kdoc ]; then
      "$kestrin" export doc.kdoc -o export.xml --force -q > export.out 2> export.err
      echo $? > export.rc
    fi
    log=home/state/kestrin/KestrinError.log
    [ ! -f "$log" ] || cut -f 2- "$log" > error.log
    rm -rf home
    # The definitions are the ones beside each kestrin.
    for text in *.out *.err error.log; do
      [ ! -f "$text" ] || sed -i "s|$(dirname "$kestrin")/|KESTRIN/|g" "$text"
    done
  )
  cp -r "$work/run/." "$into/"
}

runs=0
differ=0
compare() {  # label, then the arguments of the import
  local label=$1
  shift
  runs=$((runs + 1))
  run "$old" "$work/old/$runs" "$@"
  run "$new" "$work/new/$runs" "$@"
  if ! diff -r "$work/old/$runs" "$work/new/$runs" > "$work/diff" 2>&1; then
    differ=$((differ + 1))
    echo "== $label differs:"
    head -40 "$work/diff"
  fi
}

cd "$root" || exit 1
while IFS= read -r f; do
  compare "$f" "$root/$f" --type quavrel
done < <(find tests/data examples -name '*.xml' | sort)
while IFS= read -r f; do
  compare "$f" "$root/$f" --type musedata --keep kept.xml
done < <(find tests/data examples -name '*.md' -o -name '*.msd' | sort)
# Files named alike but for a closing number, as the parts of one score.
while IFS= read -r stem; do
  mapfile -t parts < <(find "$(dirname "$stem")" -maxdepth 1 -regex "$stem[0-9]+\.\(md\|msd\)" | sort)
  [ ${#parts[@]} -gt 1 ] || continue
  compare "$stem*" "${parts[@]/#/$root/}" --type musedata --keep kept.xml
done < <(find tests/data examples -regex '.*[0-9]\.\(md\|msd\)' | sed -E 's/[0-9]+\.(md|msd)$//' | sort -u)
while IFS= read -r d; do
  compare "$d/" "$root/$d" --keep kept.xml
done < <(find tests/data examples -name '*.msd' -printf '%h\n' | sort -u)
echo "$runs runs, $differ differ"
[ "$differ" -eq 0 ]
