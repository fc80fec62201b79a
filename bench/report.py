#!/usr/bin/env python3
"""Turns the JSON output of EngineBench (the shipped build, on FFTW) and of EngineBenchBuiltinFft
(the same engine on JUCE's built-in FFT) into the Markdown tables of bench/README.md.
Usage: report.py FFTW.json BUILTIN.json"""

import json
import sys

MODES = ("Fast", "Normal", "Accurate")


def load(path):
    """The fastest repetition of each benchmark (the one least disturbed by the other work of a
    shared machine), by benchmark name without the time suffixes."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    fastest = {}
    for run in runs:
        if run.get("run_type") == "aggregate":
            continue
        name = run["run_name"]
        for suffix in ("/real_time", "/manual_time", "/threads:8"):
            name = name.replace(suffix, "")
        if name not in fastest or run["real_time"] < fastest[name]["real_time"]:
            fastest[name] = run
    return fastest


def microseconds(run):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run["time_unit"]]
    return run["real_time"] * scale


def cell(runs, name, key, fmt):
    run = runs.get(name)
    return fmt.format(run[key]) if run and key in run else "-"


def main():
    fftw, builtin = load(sys.argv[1]), load(sys.argv[2])
    engines = (("built-in FFT", builtin), ("FFTW", fftw))

    order = {"processBlock": 0, "Fast": 0, "Normal": 1, "Accurate": 2, "silence": 0, "tone": 1, "chords": 2}

    def position(name):
        parts = name.split("/")
        return (order.get(parts[1], 9), int(parts[2]), int(parts[3]), order.get(parts[4], 9))

    print("### processBlock\n")
    print("| mode | rate (Hz) | block | input | voices | note-ons/s | ns/sample, built-in FFT | real-time factor, built-in FFT "
          "| ns/sample, FFTW | real-time factor, FFTW |")
    print("|---|---:|---:|---|---:|---:|---:|---:|---:|---:|")
    for name in sorted((n for n in fftw if n.startswith("processBlock/")), key=position):
        _, mode, rate, block, signal = name.split("/")
        row = [mode, rate, block, signal, cell(fftw, name, "voices", "{:.1f}"), cell(fftw, name, "note_ons_per_s", "{:.1f}")]
        for _, runs in engines:
            row += [cell(runs, name, "time_per_sample", "{:.0f}"), cell(runs, name, "realtime_x", "{:.0f}x")]
        print("| " + " | ".join(row) + " |")

    print("\n### One analysis hop against its FFT floor (the chords)\n")
    print("| mode | rate (Hz) | FFT floor, built-in FFT (µs) | hop, built-in FFT (µs) | hop / floor, built-in FFT "
          "| FFT floor, FFTW (µs) | hop, FFTW (µs) | hop / floor, FFTW |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for mode in MODES:
        for rate in ("44100", "96000"):
            row = [mode, rate]
            for _, runs in engines:
                hop = runs.get(f"hop/{mode}/{rate}/chords")
                if hop:
                    row += [f"{hop['floor_us']:.1f}", f"{microseconds(hop):.1f}", f"{hop['hop_per_floor']:.2f}"]
                else:
                    row += ["-", "-", "-"]
            print("| " + " | ".join(row) + " |")
    print("\n### Instances at once (Normal mode, 44.1 kHz, block 512, the chords)\n")
    print("| FFT | ns/sample, one instance | real-time factor, one instance | ns/sample each, 8 instances on 8 threads "
          "| real-time factor each, 8 instances |")
    print("|---|---:|---:|---:|---:|")
    single, eight = "processBlock/Normal/44100/512/chords", "instances/8/Normal/44100/512/chords"
    for label, runs in engines:
        print(f"| {label} | {cell(runs, single, 'time_per_sample', '{:.0f}')} | {cell(runs, single, 'realtime_x', '{:.0f}x')} "
              f"| {cell(runs, eight, 'time_per_sample', '{:.0f}')} | {cell(runs, eight, 'realtime_x', '{:.0f}x')} |")


if __name__ == "__main__":
    main()
