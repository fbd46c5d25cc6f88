# Timing of whole processes, shared by the whole-process scripts (sourced).
#
#   arguments RUNS "$@"             reads BENCH_BUILD [RUNS] [KESTRIN ...] into
#                                   `build`, `runs` (RUNS when not given) and
#                                   `kestrins` (the build's when none), and
#                                   makes `work`, a scratch folder removed at
#                                   the end
#   measure FILE PROGRAM [ARGS...]  runs the program once and appends
#                                   "seconds user system kilobytes" to FILE
#   stats FILE                      the medians "wall cpu megabytes" of FILE

arguments() {
  local default=$1
  shift
  build=${1:?usage: $0 BENCH_BUILD [RUNS] [KESTRIN ...]}
  runs=${2:-$default}
  shift $(($# < 2 ? $# : 2))
  kestrins=("$@")
  [ ${#kestrins[@]} -gt 0 ] || kestrins=("$build/tools/kestrin/kestrin")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# The wall time is the clock's, in nanoseconds (time's own is in steps of
# 10 ms, a seventh of xmllint's run on the bench score); the processor times
# and the peak resident memory are time's. A program that fails ends the
# script with its error output.
measure() {
  local out=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$work/one" "$@" > /dev/null 2>> "$work/errors" || {
    echo "failed: $*" >&2
    tail -5 "$work/errors" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo "$(echo "($end - $start) / 1000000000" | bc -l) $(cat "$work/one")" >> "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
stats() {
  echo "$(awk '{ print $1 }' "$1" | median) $(awk '{ print $2 + $3 }' "$1" | median) \
$(awk '{ print $4 / 1024 }' "$1" | median)"
}
