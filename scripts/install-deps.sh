#!/usr/bin/env bash
# Installs the Debian packages Quendrel needs to build, run and test.
# Only packages that dpkg does not already report as installed are fetched.
# Usage: install-deps.sh [bench]   (bench: also what `make bench` compares with)
set -euo pipefail

packages=(
  # build
  g++ cmake make pkgconf
  # core tests and benchmarks
  libgtest-dev libbenchmark-dev
  # the window, and a font that has every Chinese text of it
  qt6-base-dev libgl-dev fonts-wqy-microhei
  # the command line's option parser
  libcli11-dev
  # end-to-end tests on a real X display, the clipboard, and keys for Chinese text
  xvfb xdotool xclip x11-utils x11-xserver-utils imagemagick
  # fuzzing and sanitizer runtimes
  clang libclang-rt-14-dev
)
if [[ "${1:-}" == bench ]]; then
  # `prefixes` is measured against FireHOL's iprange; nothing but the
  # benchmark needs it.
  packages+=(iprange)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing Debian packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
