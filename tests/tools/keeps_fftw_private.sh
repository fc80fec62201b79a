#!/usr/bin/env bash
# A plug-in links FFTW in and must export none of its symbols, so that another plug-in's FFTW in
# the same host process can never take the place of ours (or ours of theirs). Also checks that FFTW
# is in there at all, so that the test cannot pass on a build without it.
# Usage: keeps_fftw_private.sh SHARED_OBJECT...
set -euo pipefail
for binary in "$@"; do
    nm "$binary" | grep -c ' fftwf_execute_dft_r2c$' > /dev/null || { echo "$binary does not contain FFTW"; exit 1; }
    exported=$(nm -D --defined-only "$binary" | grep -i fftw || true)
    if [ -n "$exported" ]; then
        echo "$binary exports FFTW symbols:"
        echo "$exported"
        exit 1
    fi
    echo "$binary keeps FFTW to itself"
done
