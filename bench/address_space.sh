#!/bin/bash
# The address space a large import needs, beside its peak memory. `kestrin`
# grows its heap ahead (a reserve the kernel may back with large pages),
# which must never make a run fail that succeeds without it: under a limit
# on the address space (`ulimit -v`) the import must end well wherever the
# program's own mappings and what it holds at its peak fit. Not timed.
#
#   bench/address_space.sh BENCH_BUILD [SIZE] [KESTRIN ...]
#
# The score is the bench quartet (bench/score_gen: four MuseData parts of
# SIZE x 200 measures), imported once with --keep to make the score file
# that is measured; SIZE 16 (the default) gives a score of about 20 MB. For
# each kestrin given (the build's when none), prints the peak resident
# memory of an import without a limit (by `time`), the least limit under
# which `kestrin --version` runs (the program's own mappings) and the least
# under which the import ends well (exit 0), each found by halving the
# interval between a limit that fails and one that holds, to 4 MB; and
# whether the import holds under `ulimit -v 400000`.
set -eu
build=${1:?usage: $0 BENCH_BUILD [SIZE] [KESTRIN ...]}
size=${2:-16}
shift $(($# < 2 ? $# : 2))
kestrins=("$@")
[ ${#kestrins[@]} -gt 0 ] || kestrins=("$build/tools/kestrin/kestrin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_STATE_HOME="$work/home/state" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

score="$work/quartet$size.xml"
"$build/bench/extremes_bench" --write quartet "$size" "$work/quartet"
"${kestrins[0]}" import "$work/quartet" -o "$work/keep.kdoc" --keep "$score" --force -q 2> /dev/null
echo "score: $(($(stat -c %s "$score") / 1024 / 1024)) MB ($size x 200 measures, four parts)"

# holds KB COMMAND...: whether the command exits 0 under a limit of KB.
holds() {
  local kb=$1
  shift
  ( ulimit -v "$kb"; exec "$@" ) > /dev/null 2>&1 < /dev/null
}

# least COMMAND...: the least limit (MB, to 4) under which the command holds.
least() {
  local low=0 high=64
  until holds $((high * 1024)) "$@"; do
    low=$high
    high=$((high * 2))
    if [ "$high" -gt 65536 ]; then echo "fails at any limit: $*" >&2; exit 1; fi
  done
  while [ $((high - low)) -gt 4 ]; do
    local middle=$(((low + high) / 2))
    if holds $((middle * 1024)) "$@"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

printf '%-40s %10s %14s %14s %14s\n' kestrin "peak MB" "program MB" "import MB" "at 400000 KB"
for k in "${kestrins[@]}"; do
  import=("$k" import "$score" -o "$work/out.kdoc" --force -q)
  /usr/bin/time -f %M -o "$work/peak" "${import[@]}" > /dev/null 2>&1
  peak=$(($(cat "$work/peak") / 1024))
  program=$(least "$k" --version)
  needed=$(least "${import[@]}")
  if holds 400000 "${import[@]}"; then at=holds; else at=fails; fi
  printf '%-40s %10s %14s %14s %14s\n' "$k" "$peak" "$program" "$needed" "$at"
done
