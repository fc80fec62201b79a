#!/usr/bin/env bash
# What the CLAP plug-in adds to the processor's cost (see ClapBench.cpp): builds the benchmark in
# Release, with the tests' CLAP host, and runs it. Extra arguments go to Google Benchmark, e.g.
# --benchmark_repetitions=5. Usage: bench/clap.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
build=build/bench-clap
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOOTHGAGE_BUILD_TESTS=ON -DSOOTHGAGE_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build" --target ClapBench -j "${JOBS:-$(nproc)}" > /dev/null

echo "cores: $(nproc)"
"$build/bench/ClapBench" "$@"
