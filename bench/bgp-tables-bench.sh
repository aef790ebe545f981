#!/usr/bin/env bash
# `quendrel-cli prefixes --origin-as` on an MRT routing table, against Debian's
# bgpdump reading the same file and against decompression alone (zcat,
# bzcat), in the same run (part of `make bench`, started by report.sh).
# Usage: bench/bgp-tables-bench.sh <build directory> <work directory> [runs, default 3] [IPv4 prefixes, default 1000000]
#
# The table is made on the spot by mrt_rib_bench_input, the same bytes every
# time: a TABLE_DUMP_V2 RIB of 1,000,000 IPv4 and 100,000 IPv6 prefixes with
# one entry from each of 10 peers, compressed with gzip and with bzip2 (the
# public archives' two compressions); the same table with 2 and with 20 peers
# for memory, and with a hundredth and a tenth of the prefixes for growth
# (a smaller table than the default is for trying the script). Each command
# runs `runs` times under child_usage; the tables give the medians of wall
# time, processor time (user + system) and peak resident memory (ru_maxrss).
# Every list quendrel-cli writes is checked against the blocks the generator
# says the table holds for the chosen origins before its figures are printed.
set -euo pipefail

if (($# < 2 || $# > 4)); then
  echo "usage: $0 <build directory> <work directory> [runs] [IPv4 prefixes]" >&2
  exit 2
fi
build=$1
work=$2
runs=${3:-3}
size=${4:-1000000}
cli=$build/bin/quendrel-cli
table=$build/bin/mrt_rib_bench_input
usage=$build/bin/child_usage
for program in bgpdump gzip bzip2 zcat bzcat; do
  if ! command -v "$program" >/dev/null; then
    echo "BGP tables: $program is missing (bash scripts/install-deps.sh bench); skipped"
    exit 0
  fi
done

# The origins asked for: a comma list, a repeated option and the AS prefix.
origins=4134,4809,4837,134774
origin_options=(--origin-as "4134,4809" --origin-as AS4837 --origin-as 134774)

# 1100000 -> 1,100,000
commas() { rev <<<"$1" | sed 's/[0-9]\{3\}/&,/g; s/,$//' | rev; }
prefixes=$((size + size / 10))

. "$(dirname "$0")/measure-lib.sh"

# table PEERS PREFIXES: writes rib-PEERS-PREFIXES.gz (and .bz2 for the main table).
table() {
  local name=$work/rib-$1-$2
  "$table" rib "$1" "$2" | gzip -c >"$name.gz"
  if [[ ${3:-} == bzip2 ]]; then "$table" rib "$1" "$2" | bzip2 -c >"$name.bz2"; fi
}

# checked PEERS PREFIXES OUTPUT: fails the benchmark unless OUTPUT is exactly
# the blocks of that table for the chosen origins.
checked() {
  "$table" expect "$1" "$2" "$origins" >"$work/expected"
  if ! cmp -s "$work/expected" "$3"; then
    echo "BGP tables: quendrel-cli's blocks for $1 peers and $2 prefixes are not the table's" >&2
    diff "$work/expected" "$3" | head -5 >&2 || true
    exit 1
  fi
}

# Every family, so that the IPv6 records are read and classified too.
list=(prefixes "${origin_options[@]}" --family all --as cidr)

table 10 "$size" bzip2
table 2 "$size"
table 20 "$size"
table 10 $((size / 100))
table 10 $((size / 10))
main=$work/rib-10-$size
raw_bytes=$("$table" rib 10 "$size" | wc -c)

measure qgz "$work/q.out" "$cli" "${list[@]}" --from "$main.gz"
checked 10 "$size" "$work/q.out"
blocks=$(wc -l <"$work/q.out")
measure qbz "$work/q.out" "$cli" "${list[@]}" --from "$main.bz2"
checked 10 "$size" "$work/q.out"
measure zcat /dev/null zcat "$main.gz"
measure bzcat /dev/null bzcat "$main.bz2"
sizes="$((raw_bytes / 1000000)) MB; gzip $(($(stat -c %s "$main.gz") / 1000000)) MB, bzip2 $(($(stat -c %s "$main.bz2") / 1000000)) MB"

echo
echo "| BGP table: $(commas $prefixes) prefixes, 10 peers, $(commas $((prefixes * 10))) entries ($sizes; $(commas "$blocks") blocks out), median of $runs | quendrel-cli | decompression alone | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "gzip, processor time, against zcat" "$qgz_cpu" "$zcat_cpu" 1.5 s 3
row "gzip, wall time, against zcat" "$qgz_wall" "$zcat_wall" "" s 3
row "bzip2, processor time, against bzcat" "$qbz_cpu" "$bzcat_cpu" 1.5 s 3
row "bzip2, wall time, against bzcat" "$qbz_wall" "$bzcat_wall" "" s 3

echo
echo "| peak memory, the same $(commas $prefixes) prefixes from 2, 10 and 20 peers (gzip) | entries | quendrel-cli | against 10 peers | target |"
echo "|---|---:|---:|---:|---|"
for peers in 2 10 20; do
  measure peak "$work/q.out" "$cli" "${list[@]}" --from "$work/rib-$peers-$size.gz"
  checked "$peers" "$size" "$work/q.out"
  awk -v peers="$peers" -v m="$peak_mem" -v ten="$qgz_mem" -v entries="$(commas $((peers * prefixes)))" 'BEGIN {
    ratio = m / ten
    verdict = sprintf("≤ 100 MiB: %s", m <= 100 * 1024 ? "met" : "MISSED")
    if (peers != 10) verdict = verdict sprintf("; ±10%%: %s", ratio >= 0.9 && ratio <= 1.1 ? "met" : "MISSED")
    printf "| %d peers | %s | %.1f MiB | %.2f× | %s |\n", peers, entries, m / 1024, ratio, verdict
  }'
done

printf '192.0.2.0/24\n' >"$work/empty.txt"
measure empty "$work/q.out" "$cli" prefixes --from "$work/empty.txt"
echo
echo "| growth, 10 peers, gzip: processor time per prefix beyond a one-line list's | quendrel-cli | zcat | against the smallest | target |"
echo "|---|---:|---:|---:|---|"
first=
for n in $((size / 100)) $((size / 10)) "$size"; do
  measure grow "$work/q.out" "$cli" "${list[@]}" --from "$work/rib-10-$n.gz"
  checked 10 "$n" "$work/q.out"
  measure zgrow /dev/null zcat "$work/rib-10-$n.gz"
  per_prefix=$(awk -v n="$n" -v q="$grow_cpu" -v q0="$empty_cpu" 'BEGIN { print (q - q0) / (n + n / 10) * 1e9 }')
  first=${first:-$per_prefix}
  awk -v n="$n" -v label="$(commas $((n + n / 10)))" -v q="$per_prefix" -v z="$zgrow_cpu" -v q1="$first" 'BEGIN {
    prefixes = n + n / 10; z = z / prefixes * 1e9; ratio = q1 > 0 ? q / q1 : 0
    verdict = q == q1 ? "" : sprintf("linear, ≤ 1.25×: %s", ratio <= 1.25 ? "met" : "MISSED")
    printf "| %s prefixes | %.0f ns/prefix | %.0f ns/prefix | %.2f× | %s |\n", label, q, z, ratio, verdict }'
done

# bgpdump takes minutes of processor time on this table, for a target of a
# tenth of it: one run each is enough to tell, and it comes last so that the
# tables above are out by then.
runs=1
measure dumpgz /dev/null bgpdump -q -m "$main.gz"
measure dumpbz /dev/null bgpdump -q -m "$main.bz2"
echo
echo "| the same table against bgpdump -m (one run of bgpdump) | quendrel-cli | bgpdump | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "gzip, processor time" "$qgz_cpu" "$dumpgz_cpu" 0.1 s 3
row "bzip2, processor time" "$qbz_cpu" "$dumpbz_cpu" 0.1 s 3
row "gzip, peak memory" "$qgz_mem" "$dumpgz_mem" "" MiB
row "bzip2, peak memory" "$qbz_mem" "$dumpbz_mem" "" MiB
rm -f "$work"/rib-*.gz "$work"/rib-*.bz2 "$work"/empty.txt "$work"/q.out "$work"/expected
