/*
 * Tests the command-line offline renderer end to end: the fixture writes input WAV files into a
 * per-test folder, calls OfflineRender::run with an argument list as a shell would pass it, and
 * reads back the MIDI and audio files it produced. The renderer's printed text lands in the
 * fixture's output and errors strings, which are cleared before each call. The failures form one
 * parameterised test: each case name breaks one input or argument, and the test checks the exit
 * code (1 for file problems, 2 for command-line problems), the error text and that no MIDI file
 * was left behind.
 */
#include "OfflineRender.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
class OfflineRenderTest : public testing::Test
{
protected:
    // Every file a test touches lives under the folder that SetUp creates, so TearDown's recursive
    // delete removes them all.
    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

    // Writes a WAV of `channels` channels carrying the same tone.
    juce::File writeWav (const char* name, int channels, double sampleRate, const std::vector<float>& signal)
    {
        const auto wavFile = file (name);
        auto stream = wavFile.createOutputStream();
        juce::WavAudioFormat wav;
        // The writer takes over the released stream and is destroyed as this method returns, which
        // finishes the file before any test reads it; samples are stored as 24-bit integers.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.release(), sampleRate, static_cast<unsigned int> (channels), 24, {}, 0));

        juce::AudioBuffer<float> buffer (channels, static_cast<int> (signal.size()));
        // Every channel gets its own copy of the same signal, so a stereo file carries identical
        // left and right channels.
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, signal.data(), static_cast<int> (signal.size()));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return wavFile;
    }

    // Clearing both strings first means each check sees only this call's text; the result is the
    // renderer's exit code.
    int run (juce::StringArray arguments)
    {
        output.clear();
        errors.clear();
        return OfflineRender::run (arguments, output, errors);
    }

    // Time stamps are converted from ticks to seconds so they can be compared with sample
    // positions divided by the rate. A file without tracks yields an empty sequence, so the test
    // fails on its expectations rather than crashing.
    static juce::MidiMessageSequence readMidi (const juce::File& midiFile)
    {
        juce::FileInputStream in (midiFile);
        juce::MidiFile midi;
        EXPECT_TRUE (midi.readFrom (in));
        EXPECT_EQ (midi.getNumTracks(), 1);
        midi.convertTimestampTicksToSeconds();
        return midi.getNumTracks() > 0 ? *midi.getTrack (0) : juce::MidiMessageSequence();
    }

    // The pointers point into the sequence and stay valid only while the caller's sequence lives.
    static std::vector<const juce::MidiMessage*> noteOns (const juce::MidiMessageSequence& sequence)
    {
        std::vector<const juce::MidiMessage*> out;
        for (const auto* holder : sequence)
            if (holder->message.isNoteOn())
                out.push_back (&holder->message);
        return out;
    }

    juce::TemporaryFile folder;
    juce::String output, errors;

    // TemporaryFile only picks a unique path; the directory is created here, and a failure stops
    // the test before it writes anything.
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (OfflineRenderTest, ToneBecomesAStandardMidiFileAndTheAudioIsWritten)
{
    // One second of a three-partial A4 at 48 kHz: 48000 samples.
    const auto input = writeWav ("tone.wav", 2, 48000.0, TestSignals::tone (48000.0, 48000, 440.0, 0.5f, 3));
    const auto midiFile = file ("tone.mid");
    const auto audioFile = file ("out.wav");

    ASSERT_EQ (run ({ input.getFullPathName(), midiFile.getFullPathName(), "--audio", audioFile.getFullPathName(), "--set", "DRY_GAIN=0" }), 0)
        << errors;
    EXPECT_TRUE (output.contains ("1 note-ons")) << output;

    const auto sequence = readMidi (midiFile);
    const auto ons = noteOns (sequence);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0]->getNoteNumber(), 69);
    EXPECT_EQ (ons[0]->getChannel(), 2);
    // Normal mode: the fifth frame of 512 samples.
    EXPECT_NEAR (ons[0]->getTimeStamp(), (5 * 512 - 1) / 48000.0, 1.0e-3);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (audioFile.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 48000 + 24000); // input plus the default half-second tail
    // The input was written as 24-bit integers, yet the rendered audio is expected back as
    // floating point.
    EXPECT_TRUE (reader->usesFloatingPointData);
}

TEST_F (OfflineRenderTest, ModeBlockSizeAndParametersComeFromTheCommandLine)
{
    const auto input = writeWav ("mono.wav", 1, 44100.0, TestSignals::tone (44100.0, 30000, 440.0, 0.5f, 3));
    const auto midiFile = file ("mono.mid");

    ASSERT_EQ (run ({ input.getFullPathName(), midiFile.getFullPathName(), "--mode", "Fast", "--block", "100", "--set", "MPE_ENABLE=0", "--tail", "0" }), 0)
        << errors;

    const auto sequence = readMidi (midiFile);
    const auto ons = noteOns (sequence);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0]->getChannel(), 1);
    // Worked number: 1023 / 44100 is about 0.0232 s, with a tolerance of 1 ms (about 44 samples).
    // The expectation counts frames of 256 samples, not the blocks of 100 asked for, so the note's
    // time does not follow the block size.
    EXPECT_NEAR (ons[0]->getTimeStamp(), (4 * 256 - 1) / 44100.0, 1.0e-3);
}

TEST_F (OfflineRenderTest, HelpPrintsTheUsageAndSucceeds)
{
    // The last list shows that --help wins even after valid positional arguments.
    for (const auto& arguments : { juce::StringArray { "--help" }, juce::StringArray { "-h" },
                                                juce::StringArray { "in.wav", "out.mid", "--help" } })
    {
        EXPECT_EQ (run (arguments), 0) << arguments.joinIntoString (" ");
        EXPECT_EQ (output, OfflineRender::usage());
        EXPECT_TRUE (errors.isEmpty()) << errors;
    }
}

// The name both selects the setup inside the test and names the test instance; message is a
// substring expected in the error text.
struct FailureCase
{
    const char* name;
    int exitCode;
    const char* message;
};

class OfflineRenderFailure : public OfflineRenderTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P (OfflineRenderFailure, IsReportedClearlyWithoutWritingMidi)
{
    const auto& c = GetParam();
    // Copied into std::string so that the comparisons below compare text, not the addresses of the
    // literals.
    const std::string name = c.name;

    const auto good = writeWav ("good.wav", 1, 44100.0, TestSignals::tone (44100.0, 4410, 440.0, 0.5f));
    auto input = good.getFullPathName();
    auto midiOut = file ("out.mid").getFullPathName();
    juce::StringArray extra;

    // Each name changes one thing from an otherwise good run; oneFile changes only the argument
    // list further down.
    if (name == "missing")
        input = file ("absent.wav").getFullPathName();
    else if (name == "folder")
        input = folder.getFile().getFullPathName();
    else if (name == "notWav")
    {
        file ("text.wav").replaceWithText ("not audio at all");
        input = file ("text.wav").getFullPathName();
    }
    else if (name == "truncatedWav")
    {
        juce::MemoryBlock header;
        good.loadFileAsData (header);
        // Keeps only the first 20 bytes of a valid file, so the header is cut short.
        header.setSize (20);
        file ("cut.wav").replaceWithData (header.getData(), header.getSize());
        input = file ("cut.wav").getFullPathName();
    }
    else if (name == "threeChannels")
        input = writeWav ("three.wav", 3, 44100.0, std::vector<float> (100, 0.0f)).getFullPathName();
    else if (name == "unwritableMidi")
        midiOut = file ("no-such-folder/out.mid").getFullPathName();
    else if (name == "unknownOption")
        extra = { "--colour", "red" };
    else if (name == "badMode")
        extra = { "--mode", "slow" };
    else if (name == "badBlock")
        extra = { "--block", "0" };
    else if (name == "badValue")
        extra = { "--set", "SENSITIVITY=lots" };

    juce::StringArray arguments { input, midiOut };
    if (name == "oneFile")
        arguments = { input };
    arguments.addArray (extra);

    EXPECT_EQ (run (arguments), c.exitCode);
    EXPECT_TRUE (errors.startsWith ("error: ")) << errors;
    EXPECT_TRUE (errors.contains (c.message)) << errors;
    // The file is checked even in the unwritableMidi case, where the renderer was aimed at another
    // path: no case may leave out.mid behind.
    EXPECT_FALSE (file ("out.mid").exists());
}

// The generator turns each case name into the test's suffix; googletest accepts only letters,
// digits and underscores there, which is why the names are written in camel case.
INSTANTIATE_TEST_SUITE_P (OfflineRender,
                          OfflineRenderFailure,
                          testing::Values (FailureCase { "missing", 1, "input file not found" },
                                           FailureCase { "folder", 1, "it is a folder" },
                                           FailureCase { "notWav", 1, "not a readable WAV file" },
                                           FailureCase { "truncatedWav", 1, "not a readable WAV file" },
                                           FailureCase { "threeChannels", 1, "3 channels (mono or stereo only)" },
                                           FailureCase { "unwritableMidi", 1, "cannot write" },
                                           FailureCase { "unknownOption", 2, "unknown option --colour" },
                                           FailureCase { "badMode", 2, "unknown mode 'slow'" },
                                           FailureCase { "badBlock", 2, "block size must be" },
                                           FailureCase { "badValue", 2, "needs a number" },
                                           FailureCase { "oneFile", 2, "expected an input WAV file and an output MIDI file" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
