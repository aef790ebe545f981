#!/usr/bin/env bash
# Builds one libFuzzer target with clang in its own tree and runs it.
#
#   run-fuzzer.sh TARGET TREE WORK_CORPUS fresh|keep [libFuzzer options...]
#
# TARGET is conversion_and_builders (the figures and the command builders)
# prefix_readers (RIR statistics and plain lists), tables (BGP tables
# and the decompressing reader), bzip2_blocks (bzip2 decoded on several
# threads against one), bzip2_block_decoder (our own bzip2 block decoder
# against libbz2) or deflate_stretch (deflate blocks decoded without their
# history, against zlib). Its committed seeds
# are copied into WORK_CORPUS, where the fuzzer also keeps what it finds;
# "fresh" empties it first so that a run with a fixed -seed is repeatable,
# "keep" lets long runs build on each other. A finding is saved under TREE
# as crash-*, leak-*, oom-* or timeout-*, and the script then exits non-zero.
set -euo pipefail

if (($# < 4)) || [[ $4 != fresh && $4 != keep ]]; then
  echo "usage: $0 conversion_and_builders|prefix_readers|tables|bzip2_blocks|bzip2_block_decoder|deflate_stretch TREE WORK_CORPUS fresh|keep [libFuzzer options...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
case $1 in
  conversion_and_builders) program=quendrel_fuzz seeds=$here/corpus dict=$here/figures.dict ;;
  prefix_readers) program=prefix_readers_fuzz seeds=$here/corpus-prefix-readers dict=$here/prefix-readers.dict ;;
  tables) program=quendrel_fuzz_tables seeds=$here/corpus-tables dict= ;;
  bzip2_blocks) program=bzip2_blocks_fuzz seeds=$here/corpus-bzip2-blocks dict= ;;
  bzip2_block_decoder) program=bzip2_block_decoder_fuzz seeds=$here/corpus-bzip2-block-decoder dict= ;;
  deflate_stretch) program=deflate_stretch_fuzz seeds=$here/corpus-deflate-stretch dict= ;;
  *) echo "$0: unknown target '$1'" >&2; exit 2 ;;
esac
tree=$2 work=$3 mode=$4
shift 4

cmake -S "$here/target" -B "$tree" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" -j 2 --target "$program"

if [[ $mode == fresh ]]; then rm -rf "$work"; fi
mkdir -p "$work"
for seed in "$seeds"/*; do
  [[ -e $work/${seed##*/} ]] || cp "$seed" "$work"/
done

dict_option=()
[[ -z $dict ]] || dict_option=(-dict="$dict")
exec "$tree/$program" -artifact_prefix="$tree/" "${dict_option[@]}" -print_final_stats=1 "$@" "$work"
