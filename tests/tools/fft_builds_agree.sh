#!/usr/bin/env bash
# The renderer on the product's FFT (FFTW) and its twin on JUCE's built-in FFT must write the same
# MIDI and audio, byte for byte, for the comparison signals of bench/test_signals.py, each in all
# three modes: by default a chord, a melody in noise, a bass line and a glide, at 44.1 and 96 kHz;
# the signals named after the folder otherwise ("all" for every one).
# The default set's renders must also be exactly those of fft_renders.sha256, recorded with the
# engine before its hop was made faster: plain scalar code on the built-in FFT, so a change to the
# engine that moves a single output bit shows here, whichever FFT it runs on.
# Usage: fft_builds_agree.sh RENDERER BUILTIN_FFT_RENDERER WORK_DIR [NAME-RATE... | all]
set -euo pipefail
renderer=$1
builtin=$2
work=$3
shift 3
chosen=("$@")
recorded=
[ ${#chosen[@]} -eq 0 ] && chosen=(chord-44100 melody-44100 bass-96000 glide-96000) && recorded=$(realpath "$(dirname "$0")/fft_renders.sha256")
[ "${chosen[*]}" = all ] && chosen=()
signals=$(dirname "$0")/../../bench/test_signals.py

# Each must be what it stands for: only the first carries FFTW.
carriesFftw() { nm "$1" | grep -c ' fftwf_execute_dft_r2c$' > /dev/null; }
carriesFftw "$renderer" || { echo "$renderer does not contain FFTW"; exit 1; }
if carriesFftw "$builtin"; then echo "$builtin contains FFTW"; exit 1; fi

rm -rf "$work"
mkdir -p "$work"
python3 "$signals" "$work" "${chosen[@]}"

different=0
for wav in "$work"/*.wav; do
    name=$(basename "$wav" .wav)
    for mode in fast normal accurate; do
        for variant in fftw builtin; do
            program=$renderer
            [ "$variant" = builtin ] && program=$builtin
            "$program" "$wav" "$work/$name-$mode-$variant.mid" --audio "$work/$name-$mode-$variant.out.wav" \
                --mode "$mode" --set DRY_GAIN=0 > /dev/null
        done
        for kind in mid out.wav; do
            if ! cmp -s "$work/$name-$mode-fftw.$kind" "$work/$name-$mode-builtin.$kind"; then
                echo "differs: $name, $mode mode, .$kind"
                different=$((different + 1))
            fi
        done
    done
done

if [ -n "$recorded" ]; then
    if ! (cd "$work" && sha256sum --check --quiet --strict "$recorded"); then
        echo "the renders differ from the recorded ones"
        different=$((different + 1))
    fi
fi

renders=$(find "$work" -name '*-fftw.mid' | wc -l)
[ "$different" -eq 0 ] && echo "the FFTW and built-in FFT renders are identical ($renders signals and modes, MIDI and audio)"
exit "$different"
