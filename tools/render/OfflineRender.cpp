/*
 * Turns a command line into options, runs the plug-in's processor over a WAV file in blocks of the
 * chosen size, and writes the MIDI it emits as a standard MIDI file, with the audio output
 * optionally written as a 32-bit float WAV. run is the entry point: it answers --help first, then
 * calls parseArguments, which fills an Options, and then render, which fills a Summary. Both
 * return an error text, and an empty text means success. Parameters are applied in the order they
 * were given, before the processor is prepared, so a later setting of the same ID wins.
 */
#include "OfflineRender.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace OfflineRender
{
namespace
{
// Resolution of the written file; ticksPerSecond and the timestamps below are derived from it.
constexpr int ticksPerQuarterNote = 960;
// The track's tempo event sets 500000 microseconds per quarter note, which is 120 beats per
// minute, so two quarter notes pass each second: 960 * 2 = 1920 ticks per second.
constexpr double ticksPerSecond = ticksPerQuarterNote * 2.0; // at the file's 120 beats per minute

// An exact, case-sensitive match against the processor's list of IDs; render looks each accepted
// ID up in the processor's parameter tree.
bool isParameterId (const juce::String& id)
{
    for (const auto* known : ParameterIds::all)
        if (id == known)
            return true;
    return false;
}

// After trimming, only digits, signs, a point and an exponent letter are allowed, so text such as
// "inf", "nan" or hex is refused before the lenient conversion; the finiteness test then refuses
// an overflow such as "1e999".
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite (value);
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file, juce::String& error)
{
    // A folder also fails existsAsFile, so it is told apart to give a clearer message.
    if (! file.existsAsFile())
    {
        error = file.isDirectory() ? "cannot read " + file.getFullPathName() + ": it is a folder"
                                   : "input file not found: " + file.getFullPathName();
        return nullptr;
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": the file cannot be opened";
        return nullptr;
    }

    juce::WavAudioFormat wav;
    // The stream is released into the call because the reader takes it over, and with the second
    // argument true it is also deleted when opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = "unsupported file " + file.getFullPathName() + ": not a readable WAV file";
        return nullptr;
    }

    // The processor is given one bus of this width for both input and output, so only mono or
    // stereo is taken.
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "unsupported file " + file.getFullPathName() + ": " + juce::String (reader->numChannels)
                + " channels (mono or stereo only)";
        return nullptr;
    }

    // Written as a negated range so that a NaN rate, which fails every comparison, is refused too.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 384000.0))
    {
        error = "unsupported file " + file.getFullPathName() + ": sample rate " + juce::String (reader->sampleRate);
        return nullptr;
    }

    return reader;
}
} // namespace

juce::String usage()
{
    return "usage: soothgage-render INPUT.wav OUTPUT.mid [options]\n"
           "  --audio FILE.wav     also write the audio output (32-bit float WAV)\n"
           "  --mode MODE          tracking mode: fast, normal or accurate\n"
           "  --block N            host block size in samples (default 512)\n"
           "  --tail SECONDS       silence processed after the input (default 0.5)\n"
           "  --set ID=VALUE       any parameter by its ID, as a plain value (dB, %, index or 0/1),\n"
           "                       for example --set SENSITIVITY=70 --set MPE_ENABLE=0\n"
           "  --help, -h           print this help\n";
}

juce::String parseArguments (const juce::StringArray& arguments, Options& options)
{
    juce::StringArray positional;

    // Every argument starting with "--" takes the next argument as its value, whatever it looks
    // like; anything else, a lone "-h" included, counts as positional.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }

        if (i + 1 >= arguments.size())
            return "missing value after " + argument;

        const auto value = arguments[++i];
        double number = 0.0;

        if (argument == "--audio")
        {
            options.audioOutput = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--mode")
        {
            const juce::StringArray modes { "fast", "normal", "accurate" };
            const auto index = modes.indexOf (value.toLowerCase());
            if (index < 0)
                return "unknown mode '" + value + "' (fast, normal or accurate)";
            // The mode becomes a TRACK_MODE entry in the same ordered list as --set, with index 0,
            // 1 or 2 as its plain value, so "--mode fast --set TRACK_MODE=2" ends in mode 2.
            options.parameters.emplace_back (ParameterIds::TRACK_MODE, static_cast<float> (index));
        }
        else if (argument == "--block")
        {
            // "512" passes, "512.5" fails the whole-number test and "0" fails the lower bound.
            if (! parseNumber (value, number) || number < 1 || number > 65536 || number != std::floor (number))
                return "block size must be a whole number from 1 to 65536, not '" + value + "'";
            options.blockSize = static_cast<int> (number);
        }
        else if (argument == "--tail")
        {
            if (! parseNumber (value, number) || number < 0 || number > 60)
                return "tail must be 0 to 60 seconds, not '" + value + "'";
            options.tailSeconds = number;
        }
        else if (argument == "--set")
        {
            // For "SENSITIVITY=70" the ID is "SENSITIVITY" and the value is 70. Text without "="
            // yields the whole text as the ID, so the contains test is what catches a bare ID.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! value.contains ("=") || ! isParameterId (id))
                return "--set needs ID=VALUE with a parameter ID (" + juce::StringArray (ParameterIds::all, static_cast<int> (std::size (ParameterIds::all))).joinIntoString (", ")
                       + "), not '" + value + "'";
            if (! parseNumber (value.fromFirstOccurrenceOf ("=", false, false), number))
                return "--set " + id + " needs a number, not '" + value + "'";
            options.parameters.emplace_back (id, static_cast<float> (number));
        }
        else
        {
            return "unknown option " + argument;
        }
    }

    // Exactly two positionals are needed, input first. Relative paths are resolved against the
    // working directory.
    if (positional.size() != 2)
        return "expected an input WAV file and an output MIDI file";

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.midiOutput = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return {};
}

juce::String render (const Options& options, Summary& summary)
{
    juce::String error;
    const auto reader = openWav (options.input, error);
    if (reader == nullptr)
        return error;

    const auto channels = static_cast<int> (reader->numChannels);
    const auto sampleRate = reader->sampleRate;

    PluginProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    // The same set is used for input and output, so the written audio has the input's channel
    // count.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + juce::String (channels) + "-channel layout";

    // A plain value such as 70 (%) or -12 (dB) is mapped into the parameter's 0 to 1 range by the
    // parameter's own conversion.
    for (const auto& [id, value] : options.parameters)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;
    // A default-constructed File means --audio was not given.
    if (options.audioOutput != juce::File())
    {
        // The old file is removed first because a file output stream writes after any existing
        // content.
        options.audioOutput.deleteFile();
        auto stream = options.audioOutput.createOutputStream();
        if (stream == nullptr)
            return "cannot write " + options.audioOutput.getFullPathName();

        juce::WavAudioFormat wav;
        // The writer uses the input's rate and channel count, 32 bits per sample, and no metadata.
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));
        if (writer == nullptr)
            return "cannot write " + options.audioOutput.getFullPathName();
        // createWriterFor takes the stream only when it returns a writer, so ownership is handed
        // over only after that check. On failure the unique_ptr still deletes it.
        stream.release(); // the writer owns it now
    }

    // The rate and block size are set on the processor, then it is prepared, in the order a host
    // uses.
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    juce::MidiMessageSequence track;
    // The tempo event at time 0 fixes the 120 beats per minute that ticksPerSecond assumes.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    const auto inputLength = reader->lengthInSamples;
    // A 48000 Hz file of 96000 samples with the default 0.5 s tail runs 96000 + 24000 = 120000
    // samples; the cast drops any fraction of a sample.
    const auto totalLength = inputLength + static_cast<juce::int64> (options.tailSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < totalLength; start += options.blockSize)
    {
        // The last block may be shorter: with 512-sample blocks and 120000 samples, 234 full
        // blocks cover 119808 samples and the last block has 192.
        const auto n = static_cast<int> (std::min<juce::int64> (options.blockSize, totalLength - start));
        // Resizing keeps the allocation. Clearing leaves silence in the tail and after a short
        // final read.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();

        if (start < inputLength)
            reader->read (&buffer, 0, static_cast<int> (std::min<juce::int64> (n, inputLength - start)), start, true, channels > 1);

        midi.clear();
        processor.processBlock (buffer, midi);

        for (const auto metadata : midi)
        {
            auto message = metadata.getMessage();
            if (message.isNoteOn())
                ++summary.noteOns;
            ++summary.midiMessages;
            // Sample positions become ticks: sample 24000 at 48000 Hz is 0.5 s, which is 960
            // ticks.
            message.setTimeStamp (std::round (static_cast<double> (start + metadata.samplePosition) / sampleRate * ticksPerSecond));
            track.addEvent (message);
        }

        if (writer != nullptr && ! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return "cannot write " + options.audioOutput.getFullPathName();
    }

    summary.samplesProcessed = totalLength;
    processor.releaseResources();

    // Links each note-off to its note-on in the sequence.
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);

    options.midiOutput.deleteFile();
    auto out = options.midiOutput.createOutputStream();
    // The file is written as MIDI format 1.
    if (out == nullptr || ! file.writeTo (*out, 1))
        return "cannot write " + options.midiOutput.getFullPathName();

    // The stream is flushed before its status is read, because a write error may only show when
    // buffered data is written out.
    out->flush();
    if (out->getStatus().failed())
        return "cannot write " + options.midiOutput.getFullPathName();

    return {};
}

int run (const juce::StringArray& arguments, juce::String& output, juce::String& errors)
{
    // --help or -h anywhere, even among otherwise wrong arguments, prints the usage and returns 0.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        output << usage();
        return 0;
    }

    Options options;

    if (const auto error = parseArguments (arguments, options); error.isNotEmpty())
    {
        // A wrong command line returns 2 with the usage, and a failed render below returns 1
        // without it.
        errors << "error: " << error << "\n" << usage();
        return 2;
    }

    Summary summary;
    if (const auto error = render (options, summary); error.isNotEmpty())
    {
        errors << "error: " << error << "\n";
        return 1;
    }

    output << "rendered " << options.input.getFileName() << ": " << juce::String (summary.samplesProcessed) << " samples, "
           << summary.noteOns << " note-ons, " << summary.midiMessages << " MIDI messages -> " << options.midiOutput.getFullPathName()
           << "\n";
    return 0;
}
} // namespace OfflineRender
