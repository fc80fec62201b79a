#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Runs the real processor over a WAV file offline, in host-sized blocks, and writes the MIDI it
// produces as a standard MIDI file (and optionally the audio output as WAV). It is how the tracker
// is measured against recorded material.
namespace OfflineRender
{
struct Options
{
    juce::File input;
    juce::File midiOutput;
    juce::File audioOutput; // none when it is the default file
    int blockSize = 512;
    double tailSeconds = 0.5; // silence processed after the input so that the last notes end
    std::vector<std::pair<juce::String, float>> parameters; // parameter ID and plain value, in order
};

struct Summary
{
    juce::int64 samplesProcessed = 0;
    int noteOns = 0;
    int midiMessages = 0;
};

// The command-line help.
juce::String usage();

// Reads the command line (without the program name) into options; returns an error text, empty
// when the arguments are valid.
juce::String parseArguments (const juce::StringArray& arguments, Options& options);

// Renders; returns an error text, empty on success.
juce::String render (const Options& options, Summary& summary);

// The whole command: parses, renders, reports; with --help (or -h) anywhere, prints the usage
// instead. Returns the process exit code: 0 on success or for the usage, 1 when a file cannot be
// read or written, 2 for a wrong command line.
int run (const juce::StringArray& arguments, juce::String& output, juce::String& errors);
} // namespace OfflineRender
