#!/usr/bin/env python3
"""Writes the generated test signals of the FFT comparison as 16-bit WAV files: a pure tone, a
harmonic chord, a glide, a low bass line and a noisy melody, at 44.1 and 96 kHz.
Usage: test_signals.py FOLDER [NAME-RATE ...] (all of them when none is named, e.g. chord-44100)."""

import math
import random
import struct
import sys
import wave
from pathlib import Path


def note_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def harmonic(hz, t, partials):
    return sum(math.sin(2 * math.pi * k * hz * t) / k for k in range(1, partials + 1))


def signal(name, rate):
    n = int(3.0 * rate)
    rnd = random.Random(11)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / rate
        if name == "tone":
            v = 0.5 * math.sin(2 * math.pi * 440.0 * t)
        elif name == "chord":
            v = sum(0.15 * harmonic(note_hz(m), t, 5) for m in (48, 55, 64, 71)) if t < 2.0 else 0.0
        elif name == "glide":
            note = 57 + 3.0 * min(max((t - 0.5) / 1.5, 0.0), 1.0)
            phase += 2 * math.pi * note_hz(note) / rate
            v = 0.4 * math.sin(phase)
        elif name == "bass":
            notes = (40, 43, 45, 47, 40, 52)
            v = 0.4 * harmonic(note_hz(notes[int(t * 2) % len(notes)]), t, 6) * (1.0 - (t * 2) % 1.0)
        else:  # melody
            notes = (60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 79, 81)
            v = 0.3 * harmonic(note_hz(notes[int(t * 4) % len(notes)]), t, 4) + rnd.uniform(-0.02, 0.02)
        out[i] = v
    return out


def write(path, rate, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples))


def main():
    folder = Path(sys.argv[1])
    chosen = set(sys.argv[2:])
    folder.mkdir(parents=True, exist_ok=True)
    for rate in (44100, 96000):
        for name in ("tone", "chord", "glide", "bass", "melody"):
            if not chosen or f"{name}-{rate}" in chosen:
                write(folder / f"{name}-{rate}.wav", rate, signal(name, rate))


if __name__ == "__main__":
    main()
