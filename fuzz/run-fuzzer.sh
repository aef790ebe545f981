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
#
# FUZZ_TARGET names the target (quendrel_fuzz, the figures and builders, by
# default; quendrel_fuzz_tables, the BGP tables), FUZZ_SEEDS its folder of
# committed seeds under fuzz/ and FUZZ_DICT its dictionary ("" for none).
set -euo pipefail

if (($# < 3)) || [[ $3 != fresh && $3 != keep ]]; then
  echo "usage: $0 TREE WORK_CORPUS fresh|keep [libFuzzer options...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tree=$1 work=$2 mode=$3
target=${FUZZ_TARGET:-quendrel_fuzz}
seeds=${FUZZ_SEEDS:-corpus}
dict=${FUZZ_DICT-figures.dict}
shift 3

cmake -S "$here/target" -B "$tree" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" -j 2 --target "$target"

if [[ $mode == fresh ]]; then rm -rf "$work"; fi
mkdir -p "$work"
for seed in "$here/$seeds"/*; do
  [[ -e $work/${seed##*/} ]] || cp "$seed" "$work"/
done

dict_option=()
[[ -z $dict ]] || dict_option=(-dict="$here/$dict")
exec "$tree/$target" -artifact_prefix="$tree/" "${dict_option[@]}" -print_final_stats=1 "$@" "$work"
