#!/usr/bin/env bash
# Compares the outputs of the shipped FFT (FFTW) and JUCE's built-in FFT: builds the offline
# renderer and its twin on the built-in FFT, renders every generated test signal
# (test_signals.py: a tone, a chord, a glide, a bass line and a noisy melody, at 44.1 and 96 kHz)
# in all three modes with both, and compares the MIDI and audio outputs byte for byte. The test
# command runs the same comparison on a few of the signals. Usage: bench/fftw-compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF -DSOOTHGAGE_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build" --target soothgage-render soothgage-render-builtin-fft -j "${JOBS:-$(nproc)}" > /dev/null

tests/tools/fft_builds_agree.sh "$build/tools/render/soothgage-render" "$build/tools/render/soothgage-render-builtin-fft" \
    build/bench-compare all
