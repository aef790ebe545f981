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

display=93
while [[ -e /tmp/.X${display}-lock || -e /tmp/.X11-unix/X${display} ]]; do
  display=$((display + 1))
done

xvfb_pid=
app_pid=
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdpyinfo -display ":$display" >/dev/null 2>&1 && break
  sleep 0.1
done

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$binary" >/dev/null 2>&1 &
app_pid=$!
window=$(DISPLAY=":$display" timeout 30 xdotool search --sync --onlyvisible --name Quendrel | head -n 1)
[[ -n "$window" ]] || { echo "the window did not appear" >&2; exit 1; }
sleep 1 # let it finish painting

mkdir -p "$(dirname "$output")"
DISPLAY=":$display" import -window "$window" "$output"
echo "wrote $output"
