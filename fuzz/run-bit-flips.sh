#!/usr/bin/env bash
# Builds reader_bit_flips with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in its own tree and runs it: every single-bit
# flip of each reader fixture, with the counts as a table (part of
# `make fuzz`).
#
#   run-bit-flips.sh TREE
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 TREE" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
cmake -S "$here/target" -B "$1" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$1" -j 2 --target reader_bit_flips
exec "$1/reader_bit_flips"
