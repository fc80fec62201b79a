#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build with every test, then the sanitizer
# builds of the tests that exercise memory safety and threads (AddressSanitizer with
# UndefinedBehaviorSanitizer, ThreadSanitizer), then a short fixed run of the state loader's fuzz
# target (tools/fuzz.sh). Installs what it needs first. Usage: tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

export CCACHE_SLOPPINESS=time_macros
jobs=${JOBS:-$(nproc)}

# The few tests that open a real window get a virtual display when there is none.
if [ -z "${DISPLAY:-}" ]; then
    display_file=$(mktemp)
    Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
    for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$display_file")"
fi

# configure_build_test <build dir> <target> <ctest label or ""> [cmake options...]
configure_build_test() {
    local dir=$1 target=$2 label=$3
    shift 3
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$dir" --target "$target" -j "$jobs"
    local filter=()
    [ -n "$label" ] && filter=(-L "$label")
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "${filter[@]}"
}

configure_build_test build/test all ""
configure_build_test build/asan sanitizer-tests address-undefined -DSOOTHGAGE_SANITIZER=address,undefined
configure_build_test build/tsan sanitizer-tests thread -DSOOTHGAGE_SANITIZER=thread
JOBS=$jobs tools/fuzz.sh --runs 20000
