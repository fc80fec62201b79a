#!/usr/bin/env bash
# A real host's view of the built VST3: Ardour's scanner loads the bundle and indexes it.
# Skipped (exit 77) where Ardour 7 is not installed; it is not a build dependency.
set -euo pipefail
bundle=$(realpath "$1")
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || { echo "Ardour 7 is not installed: skipped"; exit 77; }

cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
out=$(XDG_CACHE_HOME="$cache" HOME="$cache" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$bundle" 2>&1)
echo "$out"

expect() { grep -qF -- "$1" <<<"$out" || { echo "missing: $1"; exit 1; }; }
expect 'name="Soothgage" vendor="Marrowfen" category="Fx" version="1.0.0"'
expect 'n_inputs="2" n_outputs="2"'
expect 'n_midi_inputs="0" n_midi_outputs="1"'
