#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build over its seeds, one after the other.
#
#   fuzz/run.sh BUILD_DIR SECONDS [extra libFuzzer options...]
#
# BUILD_DIR was configured with -DKESTRIN_FUZZ=ON. Each target runs for
# SECONDS (-max_total_time) over a corpus kept in BUILD_DIR/fuzz-corpus/<target>
# (so later runs go on from what earlier ones found) and its seeds, gathered
# fresh from the project's fixtures into BUILD_DIR/fuzz-seeds/<target>.
# Crashes, leaks, time-outs and memory blow-ups are written to
# BUILD_DIR/fuzz-artifacts/ and make the script fail. FUZZ_TARGETS (blank
# separated) limits the run to some targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
data="$root/tests/data"
fuzz="$root/fuzz"

targets="${FUZZ_TARGETS:-fuzz_musedata_part fuzz_musedata_group fuzz_document_file fuzz_caret_text fuzz_dom_load fuzz_score_read fuzz_import fuzz_import_musedata}"

# Gathers a target's seeds afresh (so that several runs of different targets
# can share the build folder).
gather() {
  local dir="$build/fuzz-seeds/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  case "$1" in
    fuzz_musedata_part) cp "$data"/musedata/*.md "$data"/musedata/refused/*.md "$dir/" ;;
    fuzz_musedata_group | fuzz_import_musedata)
      for group in score sound; do
        {
          printf '%s\036' "$group"
          cat "$data/musedata/group1.md"
          printf '\036'
          cat "$data/musedata/group2.md"
          printf '\036'
          cat "$data/musedata/group3.md"
        } > "$dir/$group"
      done
      for part in song piano marks; do
        { printf 'score\036'; cat "$data/musedata/$part.md"; } > "$dir/$part"
      done
      if [ "$1" = fuzz_import_musedata ]; then
        # Every other hand-written part alone, and the realistic groups whole.
        for f in "$data"/musedata/*.md; do
          case "$(basename "$f")" in *.out.md | group[0-9].md) continue ;; esac
          [ -e "$dir/$(basename "$f" .md)" ] || { printf 'score\036'; cat "$f"; } > "$dir/$(basename "$f" .md)"
        done
        for group in chorale serenade; do
          {
            printf 'score'
            for f in "$data"/import/realistic/"$group"[0-9].md; do printf '\036'; cat "$f"; done
          } > "$dir/realistic-$group"
        done
      fi
      ;;
    fuzz_document_file) cp "$data"/host/*.txt "$dir/" ;;
    fuzz_caret_text) cp "$fuzz"/seeds/caret_text/* "$dir/" ;;
    fuzz_dom_load | fuzz_score_read) cp "$data"/dom/*.xml "$data"/musedata/*.xml "$fuzz"/seeds/dom/* "$dir/" ;;
    fuzz_import)
      # Several folders hold a score of the same name: each keeps its folder's.
      for f in "$data"/import/*.xml "$data"/import/realistic/*.xml "$data"/import/signatures/*.xml \
          "$data"/import/other_programs/*.xml "$data"/import/repeats/*.xml "$data"/odd/*.xml \
          "$data"/dom/*.xml "$data"/dom/other-programs/*.xml "$data"/model/*.xml "$data"/musedata/*.xml \
          "$root"/examples/*.xml; do
        cp "$f" "$dir/$(basename "$(dirname "$f")")-$(basename "$f")"
      done
      ;;
    *) echo "unknown fuzz target $1" >&2; exit 2 ;;
  esac
}

declare -A dict=(
  [fuzz_musedata_part]=musedata [fuzz_musedata_group]=musedata [fuzz_document_file]=document
  [fuzz_caret_text]=caret [fuzz_dom_load]=score [fuzz_score_read]=score
  [fuzz_import]=score [fuzz_import_musedata]=musedata)

mkdir -p "$build/fuzz-artifacts"
failed=()
for t in $targets; do
  gather "$t"
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  echo "== $t: ${seconds}s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict="$fuzz/dict/${dict[$t]}.dict" -artifact_prefix="$build/fuzz-artifacts/$t-" -print_final_stats=1 \
      "$@" "$corpus" "$build/fuzz-seeds/$t" > "$build/fuzz-artifacts/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$build/fuzz-artifacts/$t.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "$build/fuzz-artifacts/$t.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (inputs in $build/fuzz-artifacts)" >&2
  exit 1
fi
