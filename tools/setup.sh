#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, then fetches the panel's fonts
# (tools/fetch_fonts.sh). Idempotent and non-interactive: packages already present and fonts
# already verified are skipped. Extra package names given as arguments are installed too (the
# benchmark scripts use this for what only they need).
set -euo pipefail

packages=(
  juce-modules-source cmake g++ ninja-build pkg-config ccache
  libfftw3-dev python3
  libgtest-dev libbenchmark-dev
  xvfb xauth libx11-dev libpng-dev
  clang libclang-rt-14-dev
  qtractor
  fonts-dejavu-core
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# The panel's fonts come from the npm registry. Any working npm will do: a Node.js from another
# source already brings its own, and Debian's package would conflict with it.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

tools_dir=$(dirname "$0")
"$tools_dir/fetch_fonts.sh"
