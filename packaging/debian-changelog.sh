#!/usr/bin/env bash
# Writes CHANGELOG.md (Keep a Changelog) as a Debian changelog, the form that
# a package's /usr/share/doc/<package>/changelog.gz has.
#
#   debian-changelog.sh CHANGELOG.md PACKAGE "Name <address>" OUTPUT
#
# Each "## [VERSION] - YYYY-MM-DD" heading becomes an entry, each "### Kind"
# a bracketed group, each "- " item a "*" item; wrapped item lines stay
# wrapped, indented under their item.
set -euo pipefail

if (($# != 4)); then
  echo "usage: $0 CHANGELOG.md PACKAGE 'Name <address>' OUTPUT" >&2
  exit 2
fi
changelog=$1 package=$2 maintainer=$3 output=$4
exec >"$output"

# The trailer of an entry: Debian wants the date in RFC 5322 form.
trailer() {
  printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "$1 12:00")"
}

version= date= in_entry=0
while IFS= read -r line || [[ -n $line ]]; do
  if [[ $line =~ ^##\ \[([0-9]+\.[0-9]+\.[0-9]+)\]\ -\ ([0-9]{4}-[0-9]{2}-[0-9]{2})$ ]]; then
    if ((in_entry)); then trailer "$date"; echo; fi
    version=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]} in_entry=1
    printf '%s (%s) unstable; urgency=medium\n' "$package" "$version"
  elif ((in_entry)) && [[ $line =~ ^###\ (.+)$ ]]; then
    printf '\n  [ %s ]\n' "${BASH_REMATCH[1]}"
  elif ((in_entry)) && [[ $line == "- "* ]]; then
    printf '  * %s\n' "${line#- }"
  elif ((in_entry)) && [[ $line == "  "* ]]; then
    printf '    %s\n' "${line#  }"
  fi
done <"$changelog"

if ((!in_entry)); then
  echo "$0: no release heading in $changelog" >&2
  exit 1
fi
trailer "$date"
