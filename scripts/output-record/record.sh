#!/bin/sh
# Records what a quendrel-cli writes for a fixed set of command lines, so that
# two builds can be compared byte for byte (diff -r of two records):
#   scripts/output-record/record.sh CLI RECORD_DIR
# Covers the four line commands in both syntaxes with their undo lines and
# refusals, `routes` in both syntaxes and encodings, and `prefixes` on RIR
# statistics, plain lists and BGP tables (MRT TABLE_DUMP and TABLE_DUMP_V2
# with and without ADD-PATH, pfx2as, 'PREFIX ASN'), each as it is, gzipped
# and bzipped, in every output form, with a delta. For each case RECORD_DIR
# gets CASE.out, CASE.err and CASE.status, and any file the case writes.
# Needs a C++20 compiler, zlib and libbz2 headers (the build's own).
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 CLI RECORD_DIR" >&2
    exit 2
fi
cli=$(realpath "$1")
record=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
support="$here/../../tests/support"

rm -rf "$record"
mkdir -p "$record"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inputs, made anew each time from their byte layout.
${CXX:-c++} -std=c++20 -O0 -I"$support" "$here/MakeInputs.cpp" -lz -lbz2 -o "$work/make-inputs"
mkdir "$work/in"
cd "$work/in"
"$work/make-inputs"
cp "$here/../../tests/prefixes/fixtures/delegated-test-20261211.txt" delegated-apnic.txt
gzip -9n -c delegated-apnic.txt >delegated-apnic.txt.gz
bzip2 -9 -c delegated-apnic.txt >delegated-apnic.txt.bz2

# run CASE ARGS...: the command in the input folder (names stay relative, so
# that two records compare), its output, messages and exit status recorded.
run() {
    name=$1
    shift
    status=0
    "$cli" "$@" >"$record/$name.out" 2>"$record/$name.err" </dev/null || status=$?
    echo "$status" >"$record/$name.status"
}

# keep CASE FILE...: files a case wrote, moved into the record.
keep() {
    name=$1
    shift
    for file in "$@"; do
        if [ -e "$file" ]; then mv "$file" "$record/$name.$(basename "$file")"; fi
    done
}

# The window's fields as the line commands take them, plain and odd: blanks
# and bytes copied as they are, quotes, hexadecimal and out-of-range figures.
run help --help
run version --version
for syntax in legacy v7; do
    run "queue-$syntax" queue --syntax "$syntax"
    # shellcheck disable=SC2016 # the dollars are the router's, not the shell's
    run "queue-$syntax-fields" queue --syntax "$syntax" --ip 10.1.2 --pc 'Room "A" $x' --start 5 --end 40 \
        --down 10 --up 2000
    # shellcheck disable=SC2016
    run "queue-$syntax-hex" queue --syntax "$syntax" --down '$10' --up 0x20
    run "queue-$syntax-negative" queue --syntax "$syntax" --down -1 --up 2147483647
    run "queue-$syntax-bad-down" queue --syntax "$syntax" --down 1.5 --up x
    run "queue-$syntax-reversed" queue --syntax "$syntax" --start 9 --end 3
    run "arp-$syntax" arp --syntax "$syntax"
    run "mac-$syntax" mac --syntax "$syntax"
    run "mac-$syntax-fields" mac --syntax "$syntax" --lan 'ether 2;' --mac 00:0C:42:01:02:03
    run "mac-$syntax-bad" mac --syntax "$syntax" --lan '' --mac 00:0C:42
    run "nat-$syntax" nat --syntax "$syntax"
    run "nat-$syntax-fields" nat --syntax "$syntax" --wip 203.0.113.5 --wport 8080 --nip 192.168.1.9 \
        --nport 80 --protocol udp
    run "nat-$syntax-bad" nat --syntax "$syntax" --wip 1.2.3 --protocol icmp
    run "nat-$syntax-bytes" nat --syntax "$syntax" --wip "$(printf '\351\200\232')" --nport '$' --protocol 6
    for command in queue arp mac nat; do
        run "$command-$syntax-undo" "$command" --syntax "$syntax" --undo
        run "$command-$syntax-help" "$command" --help
    done
done
run queue-unknown-syntax queue --syntax v6
run no-command
run unknown-command tables
run unknown-option --colour

# The stored route script.
run routes-legacy routes --syntax legacy
run routes-legacy-utf8 routes --syntax legacy --encoding utf-8
run routes-legacy-gateway routes --syntax legacy --gateway 10.0.0.1
run routes-v7 routes --syntax v7 --gateway pppoe-out1
run routes-v7-utf8 routes --gateway 10.0.0.1 --encoding utf8
run routes-v7-no-gateway routes
run routes-v7-bad-gateway routes --gateway 10.0.0.256
run routes-v7-undo routes --undo
run routes-legacy-undo routes --syntax legacy --undo
run routes-v7-file routes --gateway 10.0.0.1 -o routes.rsc
keep routes-v7-file routes.rsc
run routes-help routes --help

# Route lists, from every kind of data, each as it is and compressed.
for suffix in "" .gz .bz2; do
    tag=${suffix#.}
    tag=${tag:-plain}
    run "prefixes-rir-$tag" prefixes --from "delegated-apnic.txt$suffix" --country CN
    run "prefixes-rir-$tag-all" prefixes --from "delegated-apnic.txt$suffix" --country cn --country AU \
        --status allocated --status reserved --family all
    run "prefixes-plain-$tag" prefixes --from "plain.txt$suffix" --family all
    run "prefixes-v2-$tag" prefixes --from "rib.v2.mrt$suffix" --origin-as 4134 --family all
    run "prefixes-v1-$tag" prefixes --from "rib.v1.mrt$suffix" --origin-as AS4134 --family all
    run "prefixes-pfx2as-$tag" prefixes --from "routeviews-pfx2as.txt$suffix" --origin-as 4134,4808 --family all
    run "prefixes-prefixasn-$tag" prefixes --from "prefix-asn.txt$suffix" --origin-as 4134 --family all
done
form() {
    case $1 in
    cidr) echo --as cidr ;;
    route) echo --as route --gateway 10.0.0.1 --save-blocks list.blocks ;;
    route-table) echo --as route --gateway pppoe-out1 --routing-table via-cnc --comment cn --save-blocks list.blocks ;;
    address-list) echo --as address-list --list cn --comment cn-list --save-blocks list.blocks ;;
    esac
}
for tag in cidr route route-table address-list; do
    for family in ipv4 ipv6 all; do
        # shellcheck disable=SC2046 # the form's words are meant to be split
        run "prefixes-mixed-$tag-$family" prefixes --from delegated-apnic.txt.gz --from rib.v2.mrt.bz2 \
            --from routeviews-pfx2as.txt --from plain.txt --exclude exclude.txt --country CN --origin-as 4134 \
            --family "$family" $(form "$tag") -o list.rsc
        keep "prefixes-mixed-$tag-$family" list.rsc list.blocks
    done
done
run prefixes-full prefixes --from delegated-apnic.txt --country CN --as route --gateway 10.0.0.1 \
    --save-blocks first.blocks -o first.rsc
cp first.blocks first.blocks.kept
keep prefixes-full first.rsc first.blocks
mv first.blocks.kept first.blocks
run prefixes-delta prefixes --from delegated-apnic.txt --from plain.txt --country CN --as route \
    --gateway 10.0.0.1 --since first.blocks --save-blocks second.blocks -o second.rsc
keep prefixes-delta second.rsc second.blocks
run prefixes-delta-removes prefixes --from delegated-apnic.txt --country CN --status allocated --as route \
    --gateway 10.0.0.1 --since first.blocks --save-blocks third.blocks --max-removed 50 -o third.rsc
keep prefixes-delta-removes third.rsc third.blocks
run prefixes-delta-shrink prefixes --from plain.txt --as route --gateway 10.0.0.1 --since first.blocks \
    --save-blocks third.blocks
status=0
"$cli" prefixes --from - --origin-as 4134 <rib.v2.mrt.gz >"$record/prefixes-stdin.out" \
    2>"$record/prefixes-stdin.err" || status=$?
echo "$status" >"$record/prefixes-stdin.status"

# Refusals: options that do not go together, data that cannot be read.
run prefixes-rir-no-country prefixes --from delegated-apnic.txt
run prefixes-table-no-origin prefixes --from rib.v1.mrt.gz
run prefixes-missing prefixes --from no-such-file
run prefixes-gateway-without-route prefixes --from plain.txt --gateway 10.0.0.1
run prefixes-route-without-gateway prefixes --from plain.txt --as route
run prefixes-since-without-save prefixes --from plain.txt --as route --gateway 1.1.1.1 --since first.blocks
run prefixes-empty-tag prefixes --from plain.txt --as address-list --list x --comment ''
run prefixes-bad-percent prefixes --from plain.txt --max-removed 101
run prefixes-bad-country prefixes --from delegated-apnic.txt --country CHN
run prefixes-bad-origin prefixes --from rib.v2.mrt --origin-as AS0
head -c 100 rib.v2.mrt >rib.v2.mrt.trunc
run prefixes-truncated-mrt prefixes --from rib.v2.mrt.trunc --origin-as 4134
run prefixes-help prefixes --help
