#!/usr/bin/env python3
"""Note-level accuracy of the tracker on rendered instruments.

Writes a few short melodies and chords as MIDI files (guitar, bass, piano and a flute-like lead,
notes within 40..86), renders them to audio with fluidsynth and the General MIDI soundfont, runs the
offline renderer over each in all three tracking modes and compares the detected note-ons with the
score: a detected note counts when it has the score note's pitch (within 50 cents, i.e. the same
note number, since note-ons carry a centred wheel) and its onset lies within 50 ms, each note used
at most once. Onsets are compared after subtracting the mode's analysis delay (the latency the
plug-in shows: 1024, 2560 or 6144 samples), as a host's delay compensation would; the raw F1 and
the mean raw onset delay are reported too.

Usage: accuracy.py RENDERER SOUNDFONT WORKDIR
"""

import struct
import subprocess
import sys
from pathlib import Path

RATE = 44100
TOLERANCE = 0.050
MODES = (("fast", 1024), ("normal", 2560), ("accurate", 6144))


def melody(notes, step, start=0.5, length=None, velocity=96):
    """Notes one after another, each `step` seconds apart, sounding `length` (default 90 % of step)."""
    length = length or step * 0.9
    return [(start + i * step, length, n, velocity) for i, n in enumerate(notes) if n is not None]


def chords(chord_list, step, start=0.5, velocity=88, spread=0.0):
    out = []
    for i, chord in enumerate(chord_list):
        for j, n in enumerate(chord):
            out.append((start + i * step + j * spread, step * 0.9 - j * spread, n, velocity))
    return out


PIECES = [
    ("guitar", 25, melody([52, 55, 57, 59, 62, 64, 62, 59, 57, 55, 52, 50, 52], 0.4)
     + chords([[40, 47, 52, 55, 59, 64], [45, 52, 57, 60, 64], [43, 47, 50, 55, 59, 67]], 1.5, start=6.0, spread=0.02)),
    ("bass", 33, melody([40, 40, 43, 45, 47, 45, 43, 40, 52, 50, 47, 45, 43, 42, 40], 0.35, velocity=110)),
    ("piano", 0, melody([60, 62, 64, 65, 67, 69, 71, 72, 74, 72, 71, 69, 67, 65, 64, 62, 60], 0.3)
     + chords([[48, 60, 64, 67], [53, 57, 60, 65], [55, 59, 62, 67], [48, 55, 64, 72]], 1.2, start=6.0)),
    ("flute", 73, melody([72, 74, 76, 77, 79, 81, 83, 84, 86, 84, 81, 79, 76, 74, 72], 0.35, velocity=100)),
]


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_score(path, program, notes):
    tpq = 480
    ticks_per_second = tpq * 2  # 120 beats per minute
    events = [(0, bytes([0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20])), (0, bytes([0xC0, program]))]
    for start, length, note, velocity in notes:
        events.append((round(start * ticks_per_second), bytes([0x90, note, velocity])))
        events.append((round((start + length) * ticks_per_second), bytes([0x80, note, 0])))
    events.sort(key=lambda e: (e[0], e[1][0] != 0x80))
    track = b""
    now = 0
    for tick, data in events:
        track += variable_length(tick - now) + data
        now = tick
    track += b"\x00\xFF\x2F\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq)
    path.write_bytes(header + b"MTrk" + struct.pack(">I", len(track)) + track)


def read_note_ons(path):
    """Note-ons (seconds, note) of a standard MIDI file, following its tempo changes."""
    data = path.read_bytes()
    fmt, tracks, division = struct.unpack(">HHH", data[8:14])
    pos = 14
    raw = []  # (tick, kind, payload)
    for _ in range(tracks):
        assert data[pos:pos + 4] == b"MTrk"
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        pos += 8
        end = pos + length
        tick = 0
        status = 0
        while pos < end:
            delta = 0
            while True:
                b = data[pos]
                pos += 1
                delta = (delta << 7) | (b & 0x7F)
                if b < 0x80:
                    break
            tick += delta
            b = data[pos]
            if b == 0xFF:
                kind, size = data[pos + 1], data[pos + 2]
                if kind == 0x51:
                    raw.append((tick, "tempo", int.from_bytes(data[pos + 3:pos + 6], "big")))
                pos += 3 + size
                continue
            if b in (0xF0, 0xF7):
                size = data[pos + 1]
                pos += 2 + size
                continue
            if b & 0x80:
                status = b
                pos += 1
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            payload = data[pos:pos + size]
            pos += size
            if kind == 0x90 and payload[1] > 0:
                raw.append((tick, "on", payload[0]))
        pos = end
    raw.sort(key=lambda e: (e[0], e[1] != "tempo"))
    seconds = 0.0
    last_tick = 0
    tempo = 500000
    out = []
    for tick, kind, value in raw:
        seconds += (tick - last_tick) * tempo / 1e6 / division
        last_tick = tick
        if kind == "tempo":
            tempo = value
        else:
            out.append((seconds, value))
    return out


def score(reference, detected, shift):
    """Greedy one-to-one matching by onset distance; returns (hits, delays of the hits)."""
    used = set()
    delays = []
    for start, _, note, _ in sorted(reference):
        best = None
        for i, (time, pitch) in enumerate(detected):
            if i in used or pitch != note:
                continue
            error = abs(time - shift - start)
            if error <= TOLERANCE and (best is None or error < best[0]):
                best = (error, i)
        if best is not None:
            used.add(best[1])
            delays.append(detected[best[1]][0] - start)
    return len(delays), delays


def f1(hits, n_reference, n_detected):
    precision = hits / n_detected if n_detected else 0.0
    recall = hits / n_reference if n_reference else 0.0
    return precision, recall, (2 * precision * recall / (precision + recall) if precision + recall else 0.0)


def main():
    renderer, soundfont, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    rows = []
    totals = {mode: [0, 0, 0, 0, []] for mode, _ in MODES}  # reference, detected, hits, raw hits, delays

    for name, program, notes in PIECES:
        assert all(40 <= n <= 86 for _, _, n, _ in notes)
        score_file = work / f"{name}.mid"
        audio = work / f"{name}.wav"
        write_score(score_file, program, notes)
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE), "-F", str(audio),
                        soundfont, str(score_file)], check=True, stdout=subprocess.DEVNULL)

        for mode, latency in MODES:
            detected_file = work / f"{name}-{mode}.mid"
            subprocess.run([renderer, str(audio), str(detected_file), "--mode", mode], check=True, stdout=subprocess.DEVNULL)
            detected = read_note_ons(detected_file)
            hits, delays = score(notes, detected, latency / RATE)
            raw_hits, _ = score(notes, detected, 0.0)
            precision, recall, f = f1(hits, len(notes), len(detected))
            _, _, raw_f = f1(raw_hits, len(notes), len(detected))
            mean_delay = 1000 * sum(delays) / len(delays) if delays else float("nan")
            rows.append((name, mode, len(notes), len(detected), precision, recall, f, raw_f, mean_delay))
            t = totals[mode]
            t[0] += len(notes)
            t[1] += len(detected)
            t[2] += hits
            t[3] += raw_hits
            t[4] += delays

    for mode, _ in MODES:
        reference, detected, hits, raw_hits, delays = totals[mode]
        precision, recall, f = f1(hits, reference, detected)
        _, _, raw_f = f1(raw_hits, reference, detected)
        rows.append(("all", mode, reference, detected, precision, recall, f, raw_f, 1000 * sum(delays) / len(delays) if delays else float("nan")))

    print("| material | mode | score notes | detected | precision | recall | F1 | F1 without compensation | mean onset delay (ms) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, mode, n_ref, n_det, p, r, f, raw_f, delay in rows:
        print(f"| {name} | {mode} | {n_ref} | {n_det} | {p:.2f} | {r:.2f} | {f:.2f} | {raw_f:.2f} | {delay:.0f} |")


if __name__ == "__main__":
    main()
