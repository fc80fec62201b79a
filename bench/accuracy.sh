#!/usr/bin/env bash
# Note-level accuracy of the tracker on instruments rendered with fluidsynth (see accuracy.py).
# Installs what it needs first (fluidsynth and the General MIDI soundfont are used only here),
# builds the offline renderer and prints the table. Usage: bench/accuracy.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh fluidsynth fluid-soundfont-gm python3

export CCACHE_SLOPPINESS=time_macros
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF -DSOOTHGAGE_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build" --target soothgage-render -j "${JOBS:-$(nproc)}" > /dev/null

python3 bench/accuracy.py "$build/tools/render/soothgage-render" /usr/share/sounds/sf2/FluidR3_GM.sf2 build/bench-accuracy
