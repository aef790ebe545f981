#!/usr/bin/env bash
# Peak memory of `quendrel-cli prefixes` on decompression bombs: small gzip
# files that decompress to a gibibyte of one line (or one MRT record) over and
# over, in each format a source can have (part of `make bench`, started by
# report.sh). Memory must follow the distinct blocks, not the input.
# Usage: bench/bombs-bench.sh <build directory> <work directory> [MiB decompressed, default 1024]
set -euo pipefail

if (($# < 2 || $# > 3)); then
  echo "usage: $0 <build directory> <work directory> [MiB decompressed]" >&2
  exit 2
fi
build=$1
work=$2
mib=${3:-1024}
cli=$build/bin/quendrel-cli
table=$build/bin/mrt_rib_bench_input
usage=$build/bin/child_usage
runs=1
bytes=$((mib * 1024 * 1024))

. "$(dirname "$0")/measure-lib.sh"

# repeated LINE: LINE and its line end, as many times as fit in the size.
repeated() { yes "$1" | head -n $((bytes / (${#1} + 1))) || true; }

repeated '10.0.0.0/8' | gzip -1 >"$work/bomb-plain.gz"
repeated 'apnic|CN|ipv4|1.0.1.0|256|20110414|allocated' | gzip -1 >"$work/bomb-rir.gz"
repeated $'10.0.0.0\t8\t4134' | gzip -1 >"$work/bomb-pfx2as.gz"
# 45 bytes a record.
"$table" same $((bytes / 45)) | gzip -1 >"$work/bomb-mrt.gz"

echo
echo "| decompression bombs, $mib MiB decompressed each | gzip file | blocks out | peak memory | target |"
echo "|---|---:|---:|---:|---|"
for kind in plain rir pfx2as mrt; do
  file=$work/bomb-$kind.gz
  case $kind in
    rir) options=(--country CN) expected=1.0.1.0/24 ;;
    plain) options=() expected=10.0.0.0/8 ;;
    *) options=(--origin-as 4134) expected=10.0.0.0/8 ;;
  esac
  measure bomb "$work/q.out" "$cli" prefixes --from "$file" "${options[@]}"
  if [[ $(cat "$work/q.out") != "$expected" ]]; then
    echo "bombs: quendrel-cli's blocks for the $kind bomb are not $expected" >&2
    exit 1
  fi
  awk -v kind="$kind" -v size="$(stat -c %s "$file")" -v m="$bomb_mem" 'BEGIN {
    printf "| %s | %.1f MiB | 1 | %.1f MiB | ≤ 64 MiB: %s |\n", kind, size / 1048576, m / 1024, m <= 64 * 1024 ? "met" : "MISSED"
  }'
done
rm -f "$work"/bomb-*.gz "$work"/q.out
