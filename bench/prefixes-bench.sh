#!/usr/bin/env bash
# `quendrel-cli prefixes` against FireHOL's iprange, the same inputs in the
# same run (part of `make bench`, started by report.sh).
# Usage: bench/prefixes-bench.sh <build directory> <work directory> [runs, default 5]
#
# Inputs are made on the spot by prefix_bench_inputs, the same bytes every
# time: 10^4, 10^5 and 10^6 random IPv4 prefixes (/20 to /32), and an RIR
# statistics file of 80,000 records (about APNIC's size) with the same ipv4
# records as ranges A-B for iprange; and 1,500,000 random IPv6 addresses for
# an address list written to standard output and with -o FILE, whose peak
# memory must be the same. Each command runs `runs` times under
# child_usage; the tables give the medians of wall time, of processor time
# (user + system, to the microsecond) and of peak resident memory (the
# child's ru_maxrss from wait4).
set -euo pipefail

if (($# < 2 || $# > 3)); then
  echo "usage: $0 <build directory> <work directory> [runs]" >&2
  exit 2
fi
build=$1
work=$2
runs=${3:-5}
cli=$build/bin/quendrel-cli
inputs=$build/bin/prefix_bench_inputs
usage=$build/bin/child_usage
if ! command -v iprange >/dev/null; then
  echo "prefixes: iprange is missing (bash scripts/install-deps.sh bench); skipped"
  exit 0
fi

. "$(dirname "$0")/measure-lib.sh"

# iprange writes a single address without "/32"; otherwise the lists must agree.
same_blocks() {
  if ! cmp -s <(sed 's#^\([0-9.]*\)$#\1/32#' "$1") "$2"; then
    echo "prefixes: iprange and quendrel-cli disagree on $3" >&2
    exit 1
  fi
}

for n in 10000 100000 1000000; do "$inputs" prefixes "$n" >"$work/prefixes-$n.txt"; done
"$inputs" rir 80000 >"$work/rir.txt"
"$inputs" ranges 80000 >"$work/ranges.txt"
big=$work/prefixes-1000000.txt

measure ip "$work/ip.out" iprange "$big"
measure cidr "$work/q.out" "$cli" prefixes --from "$big" --as cidr
same_blocks "$work/ip.out" "$work/q.out" "1,000,000 prefixes"
blocks=$(wc -l <"$work/q.out")
measure route "$work/q.out" "$cli" prefixes --from "$big" --as route --gateway 192.0.2.1
measure list "$work/q.out" "$cli" prefixes --from "$big" --as address-list --list cn
measure iprir "$work/ip.out" iprange "$work/ranges.txt"
measure rircidr "$work/q.out" "$cli" prefixes --from "$work/rir.txt" --country CN --as cidr
rir_blocks=$(wc -l <"$work/q.out")
measure rirroute "$work/q.out" "$cli" prefixes --from "$work/rir.txt" --country CN --as route --gateway 192.0.2.1
measure rirall "$work/q.out" "$cli" prefixes --from "$work/rir.txt" --country CN --as cidr \
  --country AU --country JP --country IN --country KR --country ID --country VN --country TH
printf '192.0.2.0/24\n' >"$work/empty.txt"
measure emptyq "$work/q.out" "$cli" prefixes --from "$work/empty.txt"
measure emptyi "$work/ip.out" iprange "$work/empty.txt"

echo
echo "| prefixes, 1,000,000 random IPv4 prefixes ($blocks blocks out), median of $runs | quendrel-cli | iprange | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "--as cidr, wall time" "$cidr_wall" "$ip_wall" 1.0 s
row "--as cidr, processor time" "$cidr_cpu" "$ip_cpu" 1.0 s
row "--as cidr, peak memory" "$cidr_mem" "$ip_mem" 1.5 MiB
row "--as route, wall time" "$route_wall" "$ip_wall" 1.5 s
row "--as route, processor time" "$route_cpu" "$ip_cpu" 1.5 s
row "--as route, peak memory" "$route_mem" "$ip_mem" "" MiB
row "--as address-list, wall time" "$list_wall" "$ip_wall" 1.5 s
row "--as address-list, processor time" "$list_cpu" "$ip_cpu" 1.5 s
row "--as address-list, peak memory" "$list_mem" "$ip_mem" "" MiB

echo
echo "| prefixes, RIR file of 80,000 records (iprange: its $(wc -l <"$work/ranges.txt") ipv4 records as ranges; CN: $rir_blocks blocks out) | quendrel-cli | iprange | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "--country CN --as cidr, wall time" "$rircidr_wall" "$iprir_wall" 1.0 s
row "--country CN --as cidr, processor time" "$rircidr_cpu" "$iprir_cpu" 1.0 s
row "--country CN --as cidr, peak memory" "$rircidr_mem" "$iprir_mem" 1.5 MiB
row "eight countries --as cidr, processor time" "$rirall_cpu" "$iprir_cpu" 1.0 s
row "--country CN --as route, processor time" "$rirroute_cpu" "$iprir_cpu" 1.5 s
row "a one-line list (the programs' own start), wall time" "$emptyq_wall" "$emptyi_wall" "" s
row "a one-line list (the programs' own start), processor time" "$emptyq_cpu" "$emptyi_cpu" "" s
row "a one-line list (the programs' own start), peak memory" "$emptyq_mem" "$emptyi_mem" "" MiB

echo
echo "| growth, --as cidr, processor time per line beyond a one-line list's | quendrel-cli | iprange | ratio | target |"
echo "|---|---:|---:|---:|---|"
for n in 10000 100000 1000000; do
  measure gq "$work/q.out" "$cli" prefixes --from "$work/prefixes-$n.txt"
  measure gi "$work/ip.out" iprange "$work/prefixes-$n.txt"
  same_blocks "$work/ip.out" "$work/q.out" "$n prefixes"
  awk -v n="$n" -v q="$gq_cpu" -v r="$gi_cpu" -v q0="$emptyq_cpu" -v r0="$emptyi_cpu" 'BEGIN {
    q = (q - q0) / n * 1e9; r = (r - r0) / n * 1e9
    printf "| %d lines | %.0f ns/line | %.0f ns/line | %.2f× | |\n", n, q, r, (r > 0 ? q / r : 0) }'
done
"$inputs" ipv6 1500000 >"$work/ipv6.txt"
list6=("$cli" prefixes --from "$work/ipv6.txt" --family ipv6 --as address-list --list big)
measure list6out "$work/q.out" "${list6[@]}"
measure list6file "$work/ip.out" "${list6[@]}" -o "$work/list6.rsc"
if ! cmp -s "$work/q.out" "$work/list6.rsc"; then
  echo "prefixes: -o FILE and standard output differ on 1,500,000 IPv6 addresses" >&2
  exit 1
fi

echo
echo "| prefixes --as address-list, 1,500,000 random IPv6 addresses ($(wc -l <"$work/q.out") lines out), median of $runs | -o FILE | standard output | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "peak memory" "$list6file_mem" "$list6out_mem" 1.1 MiB
row "wall time (-o FILE includes its fsync)" "$list6file_wall" "$list6out_wall" "" s
row "processor time" "$list6file_cpu" "$list6out_cpu" "" s
rm -f "$work"/ipv6.txt "$work"/list6.rsc
rm -f "$work"/prefixes-*.txt "$work"/rir.txt "$work"/ranges.txt "$work"/empty.txt "$work"/*.out
