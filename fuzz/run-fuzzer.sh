#!/usr/bin/env bash
# Builds the libFuzzer target with clang in its own tree and runs it.
#
#   run-fuzzer.sh TREE WORK_CORPUS fresh|keep [libFuzzer options...]
#
# The committed seeds (fuzz/corpus) are copied into WORK_CORPUS, where the
# fuzzer also keeps what it finds; "fresh" empties it first so that a run
# with a fixed -seed is repeatable, "keep" lets long runs build on each
# other. A finding is saved under TREE as crash-*, leak-* or timeout-*, and
# the script then exits non-zero.
set -euo pipefail

if (($# < 3)) || [[ $3 != fresh && $3 != keep ]]; then
  echo "usage: $0 TREE WORK_CORPUS fresh|keep [libFuzzer options...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tree=$1 work=$2 mode=$3
shift 3

cmake -S "$here/target" -B "$tree" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" -j 2

if [[ $mode == fresh ]]; then rm -rf "$work"; fi
mkdir -p "$work"
for seed in "$here"/corpus/*; do
  [[ -e $work/${seed##*/} ]] || cp "$seed" "$work"/
done

exec "$tree/quendrel_fuzz" -artifact_prefix="$tree/" -dict="$here/figures.dict" -print_final_stats=1 "$@" "$work"
