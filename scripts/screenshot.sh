#!/usr/bin/env bash
# Takes a picture of the Quendrel window as it shows on a real X server.
# Usage: scripts/screenshot.sh <path of the quendrel binary> <output .png>
# Starts its own Xvfb on a free display, opens the window there, captures the
# window alone and stops both again.
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 <quendrel binary> <output.png>" >&2
  exit 2
fi
binary=$1
output=$2
[[ -x "$binary" ]] || { echo "$binary is not an executable" >&2; exit 1; }

# shellcheck source=private-xvfb.sh
source "$(dirname "$0")/private-xvfb.sh"

work=$(mktemp -d /tmp/quendrel-screenshot.XXXXXX)
cleanup() {
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb "$work"

"$binary" >/dev/null 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name Quendrel | head -n 1)
[[ -n "$window" ]] || { echo "the window did not appear" >&2; exit 1; }
sleep 1 # let it finish painting

mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "wrote $output"
