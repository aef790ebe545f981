#!/usr/bin/env bash
# A full view, as a RIPE RIS collector dumps it today: `quendrel-cli prefixes
# --origin-as` on a TABLE_DUMP_V2 RIB of 1,000,000 IPv4 and 100,000 IPv6
# prefixes from 60 peers (66 million entries, 3.2 GB once decompressed),
# against the decompressors alone writing it out (zcat and ISA-L's igzip -dc
# for gzip, bzcat and lbzip2 -dc -n 2 for bzip2), in the same run; then the
# same prefixes from 10 peers, for growth by entries (part of `make bench`,
# started by report.sh).
# Usage: bench/full-table-bench.sh <build directory> <work directory> [runs, default 3] [IPv4 prefixes, default 1000000] [peers, default 60]
#
# QUENDREL_BENCH_QUICK=1 skips it, and says so: the tables take minutes to
# make and the reference decompressors several minutes to run. The table is
# made by mrt_rib_bench_input and compressed as it is made, never kept
# decompressed. Medians of `runs` runs under child_usage: wall time,
# processor time (user + system) and peak resident memory. Every list
# quendrel-cli writes goes to a file, checked against the generator's blocks
# for the chosen origins before any figure is printed; the decompressors
# write to /dev/null.
set -euo pipefail

if (($# < 2 || $# > 5)); then
  echo "usage: $0 <build directory> <work directory> [runs] [IPv4 prefixes] [peers]" >&2
  exit 2
fi
build=$1
work=$2
runs=${3:-3}
size=${4:-1000000}
peers=${5:-60}
if [[ ${QUENDREL_BENCH_QUICK:-} == 1 ]]; then
  echo
  echo "Full-size BGP table ($peers peers): skipped (QUENDREL_BENCH_QUICK=1)"
  exit 0
fi
cli=$build/bin/quendrel-cli
table=$build/bin/mrt_rib_bench_input
usage=$build/bin/child_usage
for program in gzip zcat igzip bzcat lbzip2; do
  if ! command -v "$program" >/dev/null; then
    echo "Full-size BGP table: $program is missing (bash scripts/install-deps.sh bench); skipped"
    exit 0
  fi
done

origins=4134,4809,4837,134774
list=(prefixes --origin-as "$origins" --family all --as cidr)
commas() { rev <<<"$1" | sed 's/[0-9]\{3\}/&,/g; s/,$//' | rev; }
prefixes=$((size + size / 10))

. "$(dirname "$0")/measure-lib.sh"

checked() {
  "$table" expect "$1" "$2" "$origins" >"$work/expected"
  if ! cmp -s "$work/expected" "$3"; then
    echo "Full-size BGP table: quendrel-cli's blocks for $1 peers and $2 prefixes are not the table's" >&2
    diff "$work/expected" "$3" | head -5 >&2 || true
    exit 1
  fi
}

big=$work/full-$peers
small=$work/full-10
# Compressed as the archives are: gzip at its default level; bzip2 by lbzip2
# on both cores (the same format, a stream of 900 kB blocks) to save minutes.
"$table" rib "$peers" "$size" | gzip -c >"$big.gz"
"$table" rib "$peers" "$size" | lbzip2 -n 2 -c >"$big.bz2"
"$table" rib 10 "$size" | gzip -c >"$small.gz"
# Gigabytes just written are still being written back to disk: without
# this, the first program timed shares the machine with the writeback.
sync

measure qgz "$work/q.out" "$cli" "${list[@]}" --from "$big.gz"
checked "$peers" "$size" "$work/q.out"
blocks=$(wc -l <"$work/q.out")
# The bzip2 pair, whose ratio sits near 1, alternates for five runs.
measure_pair 5 qbz "$work/q.out" lbzip2 /dev/null -- "$cli" "${list[@]}" --from "$big.bz2" -- lbzip2 -dc -n 2 "$big.bz2"
checked "$peers" "$size" "$work/q.out"
measure q10 "$work/q.out" "$cli" "${list[@]}" --from "$small.gz"
checked 10 "$size" "$work/q.out"
measure zcat /dev/null zcat "$big.gz"
measure igzip /dev/null igzip -dc "$big.gz"
measure bzcat /dev/null bzcat "$big.bz2"

sizes="gzip $(($(stat -c %s "$big.gz") / 1000000)) MB, bzip2 $(($(stat -c %s "$big.bz2") / 1000000)) MB"
echo
echo "| full view: $(commas $prefixes) prefixes, $peers peers, $(commas $((prefixes * peers))) entries ($sizes; $(commas "$blocks") blocks out), median of $runs | quendrel-cli | decompressor to /dev/null | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "gzip, wall time, against zcat" "$qgz_wall" "$zcat_wall" 0.3 s
row "gzip, wall time, against igzip -dc" "$qgz_wall" "$igzip_wall" 1.0 s
row "gzip, processor time, against zcat" "$qgz_cpu" "$zcat_cpu" "" s
row "gzip, processor time, against igzip -dc" "$qgz_cpu" "$igzip_cpu" "" s
row "bzip2, wall time, against bzcat" "$qbz_wall" "$bzcat_wall" 0.6 s
row "bzip2, wall time, against lbzip2 -dc -n 2 (median of 5 alternating)" "$qbz_wall" "$lbzip2_wall" 1.0 s
row "bzip2, processor time, against bzcat" "$qbz_cpu" "$bzcat_cpu" "" s
row "bzip2, processor time, against lbzip2 -dc -n 2" "$qbz_cpu" "$lbzip2_cpu" "" s
row "gzip, peak memory, against igzip -dc" "$qgz_mem" "$igzip_mem" "" MiB
row "bzip2, peak memory, against lbzip2 -dc -n 2" "$qbz_mem" "$lbzip2_mem" "" MiB

echo
echo "| the same prefixes from 10 and $peers peers (gzip), median of $runs | 10 peers | $peers peers | ratio | target |"
echo "|---|---:|---:|---:|---|"
awk -v m="$qgz_mem" -v ten="$q10_mem" -v peers="$peers" 'BEGIN {
  ratio = m / ten
  small = m <= 64 * 1024 ? "met" : "MISSED"
  flat = (ratio <= 1.1 && ratio >= 0.9) ? "met" : "MISSED"
  printf "| peak memory | %.1f MiB | %.1f MiB | %.2f× | ≤ 64 MiB: %s; within 10 %%: %s |\n", ten / 1024, m / 1024, ratio, small, flat
}'
awk -v w="$qgz_wall" -v ten="$q10_wall" 'BEGIN {
  printf "| wall time | %.1f s | %.1f s | %.2f× | |\n", ten, w, w / ten }'
awk -v c="$qgz_cpu" -v ten="$q10_cpu" 'BEGIN {
  printf "| processor time | %.1f s | %.1f s | %.2f× | |\n", ten, c, c / ten }'
rm -f "$big.gz" "$big.bz2" "$small.gz" "$work/q.out" "$work/expected"
