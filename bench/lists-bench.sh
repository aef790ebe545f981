#!/usr/bin/env bash
# Several lists from one read: `quendrel-cli prefixes --lists` building five
# operators' route lists and "the rest of China" from one BGP table, against
# the same program building one of those lists alone from the same table, in
# the same run (part of `make bench`, started by report.sh).
# Usage: bench/lists-bench.sh <build directory> <work directory> [runs, default 3] [IPv4 prefixes, default 1000000]
#
# The table is mrt_rib_bench_input's (1,000,000 IPv4 and 100,000 IPv6
# prefixes, 10 peers, gzip); its origins are spread over some 80,000 ASes.
# An AS-names list made here names every origin: a share of them CN with the
# names the operator presets look for (CHINANET, UNICOM, CHINA MOBILE,
# CERNET, CSTNET), a share CN with other names, the rest other countries. The
# one list is `--operator telecom --as route`; the six lists are the five
# operators and `origin-country = CN` except the five, in one routing table.
# Medians of `runs` runs under child_usage, the two commands taking turns:
# processor time (user + system) and peak resident memory. Before any figure is printed the one list's
# blocks are checked against the generator's for the telecom ASes, the six
# lists' telecom part against the one list, and every part for blocks.
#
# QUENDREL_BENCH_QUICK=1 makes the table a tenth of the size, and says so.
set -euo pipefail

if (($# < 2 || $# > 4)); then
  echo "usage: $0 <build directory> <work directory> [runs] [IPv4 prefixes]" >&2
  exit 2
fi
build=$1
work=$2
runs=${3:-3}
size=${4:-1000000}
quick=""
if [[ ${QUENDREL_BENCH_QUICK:-} == 1 ]]; then
  size=$((size / 10))
  quick=" (QUENDREL_BENCH_QUICK=1: a tenth of the table)"
fi
cli=$build/bin/quendrel-cli
table=$build/bin/mrt_rib_bench_input
usage=$build/bin/child_usage
peers=10

commas() { rev <<<"$1" | sed 's/[0-9]\{3\}/&,/g; s/,$//' | rev; }
prefixes=$((size + size / 10))

# shellcheck source-path=SCRIPTDIR source=measure-lib.sh
. "$(dirname "$0")/measure-lib.sh"

rib=$work/lists-rib.gz
names=$work/lists-asn.txt
lists=$work/lists.ini
"$table" rib "$peers" "$size" | gzip -c >"$rib"

# The generator's origins: its four heavy ASes, 1000 to 40999 (23457 for
# 23456) and 131072 + 7k for k below 40000. Every fortieth of the others
# goes to each operator by a name its preset takes, three more in forty are
# CN under other names, the rest are spread over other countries.
awk 'BEGIN {
  print "4134 CHINANET-BACKBONE No.31,Jin-rong Street, CN"
  print "4809 CHINATELECOM-CN2 CHINA TELECOM Next Generation Carrier Network, CN"
  print "4837 CHINA169-BACKBONE CHINA UNICOM China169 Backbone, CN"
  print "134774 CHINA MOBILE Communications Corporation, CN"
  split("US DE JP BR RU GB FR IN KR NL", other, " ")
  for (i = 0; i < 80000; i++) {
    as = i < 40000 ? (1000 + i == 23456 ? 23457 : 1000 + i) : 131072 + (i - 40000) * 7
    if (as == 4134 || as == 4809 || as == 4837 || as == 134774) continue
    k = i % 40
    if (k == 0) print as " CHINANET-PROV" i " Provincial Network, CN"
    else if (k == 1) print as " UNICOM-PROV" i " China Unicom, CN"
    else if (k == 2) print as " CHINA MOBILE Province " i ", CN"
    else if (k == 3) print as " CERNET-CAMPUS" i ", CN"
    else if (k == 4) print as " CSTNET-INST" i ", CN"
    else if (k <= 7) print as " ISP-CITY" i " Data Centre, CN"
    else print as " NET-" i " Hosting, " other[i % 10 + 1]
  }
}' >"$names"
# The telecom ASes, as the generator's `expect` takes them.
telecom_ases=$(awk '/CHINANET|CHINA ?TELECOM/ && /, CN$/ { printf "%s%s", sep, $1; sep = "," }' "$names")

cat >"$lists" <<'EOF'
[telecom]
operator = telecom
form = route
gateway = gw-telecom

[unicom]
operator = unicom
form = route
gateway = gw-unicom

[mobile]
operator = mobile
form = route
gateway = gw-mobile

[cernet]
operator = cernet
form = route
gateway = gw-cernet

[cstnet]
operator = cstnet
form = route
gateway = gw-cstnet

[rest]
origin-country = CN
except = telecom, unicom, mobile, cernet, cstnet
form = route
gateway = gw-rest
EOF

one=(prefixes --from "$rib" --from "$names" --operator telecom --as route --gateway gw-telecom
  --save-blocks "$work/one.blocks")
six=(prefixes --from "$rib" --from "$names" --lists "$lists" --save-blocks "$work/six.blocks")

fail() {
  echo "Several lists: $1" >&2
  exit 1
}
# blocks FILE PART: the blocks of the PART-th list (from 1) of a blocks file.
blocks() { awk -v want="$2" '/^# quendrel-cli blocks/ { part++; next } /^#/ { next } part == want' "$1"; }

# The two commands take turns, so that a change in the machine's load
# while the script runs falls on both alike.
: >"$work/one.usage"
: >"$work/six.usage"
for ((run = 0; run < runs; run++)); do
  "$usage" "$work/one.rsc" "$cli" "${one[@]}" >>"$work/one.usage"
  "$usage" "$work/six.rsc" "$cli" "${six[@]}" >>"$work/six.usage"
done
# taken NAME FIELD: the median of child_usage's FIELD (1 wall, 2 processor
# time, 3 peak memory) over NAME's runs.
taken() { awk -v f="$2" '{ print $f }' "$work/$1.usage" | median; }
one_wall=$(taken one 1)
one_cpu=$(taken one 2)
one_mem=$(taken one 3)
six_wall=$(taken six 1)
six_cpu=$(taken six 2)
six_mem=$(taken six 3)
"$table" expect "$peers" "$size" "$telecom_ases" | grep -v : >"$work/expected" || true
blocks "$work/one.blocks" 1 >"$work/one.list"
[[ -s $work/one.list ]] || fail "the one list has no blocks"
if ! cmp -s "$work/expected" "$work/one.list"; then
  diff "$work/expected" "$work/one.list" | head -5 >&2 || true
  fail "the telecom list's blocks are not the table's"
fi
parts=$(grep -c '^# quendrel-cli blocks' "$work/six.blocks")
((parts == 6)) || fail "the list file gave $parts lists, not 6"
blocks "$work/six.blocks" 1 >"$work/six.list"
cmp -s "$work/one.list" "$work/six.list" || fail "the six lists' telecom part is not the one list"
counts=""
for part in 1 2 3 4 5 6; do
  count=$(blocks "$work/six.blocks" "$part" | wc -l)
  ((count > 0)) || fail "list $part of the six has no blocks"
  counts+="${counts:+, }$(commas "$count")"
done
# Each address goes one way: no block may be in two lists.
repeated=$(for part in 1 2 3 4 5 6; do blocks "$work/six.blocks" "$part"; done | sort | uniq -d | wc -l)
((repeated == 0)) || fail "$repeated blocks are in two of the six lists"

echo
echo "| several lists, $(commas $prefixes) prefixes, $peers peers (gzip), median of $runs$quick | six lists | one list | ratio | target |"
echo "|---|---:|---:|---:|---|"
row "processor time ($counts blocks; one list $(commas "$(wc -l <"$work/one.list")"))" "$six_cpu" "$one_cpu" 1.1 s
row "wall time" "$six_wall" "$one_wall" "" s
row "peak memory" "$six_mem" "$one_mem" 1.1 MiB
rm -f "$rib" "$names" "$lists" "$work"/one.* "$work"/six.* "$work/expected"
