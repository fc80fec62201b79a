#!/usr/bin/env bash
# CPU cost of processBlock (see EngineBench.cpp): builds the benchmark in Release and runs it.
# Extra arguments go to Google Benchmark, e.g. --benchmark_filter=Normal. Usage: bench/cpu.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
build=build/bench-builtin
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=OFF -DSOOTHGAGE_BUILD_BENCHMARKS=ON \
    -DSOOTHGAGE_SHARED_FFTW=OFF > /dev/null
cmake --build "$build" --target EngineBench -j "${JOBS:-$(nproc)}" > /dev/null

echo "cores: $(nproc)"
"$build/bench/EngineBench" "$@"
