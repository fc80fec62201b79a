#!/usr/bin/env bash
# Fuzzes the state loader (coverage-guided, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer), starting from the real state blocks in tests/fuzz/seeds.
#
#   tools/fuzz.sh [SECONDS]   runs for that long (default 600), growing the corpus kept in
#                             build/fuzz/corpus from one run to the next
#   tools/fuzz.sh --runs N    tries exactly N inputs from the seeds alone, with a fixed seed, so
#                             that the same run gives the same result (tools/test.sh does this)
#
# A finding stops the run with the input that caused it written to build/fuzz/findings/; run the
# fuzzer on that file alone to reproduce it. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz

if [ "${1:-}" = "--runs" ]; then
    limit=(-runs="${2:?--runs needs a number}" -seed=1)
    # A corpus of its own that goes with the run, so that it starts from the seeds alone.
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
else
    limit=(-max_total_time="${1:-600}")
    corpus=$build/corpus
fi

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOOTHGAGE_FUZZ=ON -DSOOTHGAGE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target StateBlockFuzzer -j "${JOBS:-$(nproc)}"

fuzzer=$build/tests/fuzz/StateBlockFuzzer_artefacts/Release/StateBlockFuzzer
mkdir -p "$build/findings" "$corpus"

# New inputs go to the first folder; the seeds are only read.
"$fuzzer" "${limit[@]}" -max_len=8192 -timeout=10 -dict=tests/fuzz/state.dict -artifact_prefix="$build/findings/" \
    -print_final_stats=1 "$corpus" tests/fuzz/seeds
