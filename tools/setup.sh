#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12. Idempotent and
# non-interactive: packages already present are skipped. Extra package names given as arguments
# are installed too (the benchmark scripts use this for what only they need).
set -euo pipefail

packages=(
  juce-modules-source cmake g++ ninja-build pkg-config ccache
  libgtest-dev libbenchmark-dev
  xvfb xauth
  fonts-dejavu-core
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
