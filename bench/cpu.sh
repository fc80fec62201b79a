#!/usr/bin/env bash
# CPU cost of the engine (see EngineBench.cpp and HopBench.cpp) on the shipped FFT (FFTW) and, side
# by side from the same run, on JUCE's built-in FFT: builds both benchmarks in Release and prints
# the tables of bench/README.md: the fastest of five repetitions, run in random order. Extra
# arguments go to Google Benchmark, e.g. --benchmark_filter=Normal. Measure on a quiet machine:
# the load average is printed before and after. Usage: bench/cpu.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF -DSOOTHGAGE_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build" --target EngineBench EngineBenchBuiltinFft -j "${JOBS:-$(nproc)}" > /dev/null

results=$build/results
mkdir -p "$results"
echo "cores: $(nproc); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for variant in EngineBench EngineBenchBuiltinFft; do
    "$build/bench/$variant" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
        --benchmark_out="$results/$variant.json" --benchmark_out_format=json "$@" > /dev/null
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 bench/report.py "$results/EngineBench.json" "$results/EngineBenchBuiltinFft.json"
