#!/usr/bin/env bash
# Compares JUCE's built-in FFT (what the product uses) with FFTW (JUCE_DSP_USE_SHARED_FFTW): builds
# both configurations, renders the generated test signals through the real processor in all three
# modes with each, compares the MIDI and audio outputs byte for byte, and runs the CPU benchmark
# on both. Installs what it needs first. Usage: bench/fftw-compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh libfftw3-dev python3

export CCACHE_SLOPPINESS=time_macros
jobs=${JOBS:-$(nproc)}

for variant in builtin fftw; do
    fftw=OFF
    [ "$variant" = fftw ] && fftw=ON
    cmake -S . -B "build/bench-$variant" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF \
        -DSOOTHGAGE_BUILD_BENCHMARKS=ON -DSOOTHGAGE_SHARED_FFTW=$fftw > /dev/null
    cmake --build "build/bench-$variant" --target EngineBench soothgage-render -j "$jobs" > /dev/null
done

signals=build/bench-signals
out=build/bench-compare
rm -rf "$out"
mkdir -p "$out/builtin" "$out/fftw"
python3 bench/test_signals.py "$signals"

same=0
different=0
for wav in "$signals"/*.wav; do
    name=$(basename "$wav" .wav)
    for mode in fast normal accurate; do
        for variant in builtin fftw; do
            "build/bench-$variant/tools/render/soothgage-render" "$wav" "$out/$variant/$name-$mode.mid" \
                --audio "$out/$variant/$name-$mode.wav" --mode "$mode" --set DRY_GAIN=0 > /dev/null
        done
        for kind in mid wav; do
            if cmp -s "$out/builtin/$name-$mode.$kind" "$out/fftw/$name-$mode.$kind"; then
                same=$((same + 1))
            else
                different=$((different + 1))
                echo "differs: $name $mode .$kind"
            fi
        done
    done
done
echo "outputs identical: $same, different: $different"

filter='processBlock/.*/44100/512/tone'
for variant in builtin fftw; do
    echo "== $variant"
    "build/bench-$variant/bench/EngineBench" --benchmark_filter="$filter" --benchmark_min_time=0.5
done
