// Real material through the built Soothgage.clap against the processor's own processBlock: the
// same tone in the same blocks must give the same MIDI at the same positions and the same audio to
// the bit, whatever the block sizes and the sample rate.

#include "ClapModule.h"
#include "ExpectedPlugin.h"
#include "ProcessCall.h"

#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// The processor's own rendering of the channels, in the same blocks as renderThrough.
Rendering renderDirectly (double sampleRate, const std::vector<std::vector<float>>& channels, const std::vector<uint32_t>& blockSizes)
{
    // Renders the same two channels twice and compares the results: once straight through the
    // processor's processBlock on a test rig, once through the built plugin in a fake host, both
    // cut into the same repeating cycle of block sizes. The MIDI lists must be equal and the audio
    // equal bit for bit. Each case sets a sample rate and a block pattern. The tone-plus-noise
    // input is first checked to produce an MPE set-up message and a note 69, so the comparison has
    // content. The rig is prepared for the largest block size, the same limit the plugin is
    // activated with.
    TestRig::ProcessorRig rig;
    rig.prepare (sampleRate, static_cast<int> (*std::max_element (blockSizes.begin(), blockSizes.end())));

    Rendering rendering;
    // The channels are copied and then processed in place, block by block, so the result replaces
    // the input.
    rendering.audio = channels;
    const auto length = channels.front().size();
    std::vector<float*> pointers (channels.size());
    juce::MidiBuffer midi;
    size_t start = 0;

    // Block sizes repeat in order, and the last block is cut to what remains: 66150 frames at
    // 44100 Hz in blocks of 512 give 129 full blocks and a final one of 102. channels and
    // blockSizes must be non-empty.
    for (size_t block = 0; start < length; ++block)
    {
        const auto frames = std::min<size_t> (blockSizes[block % blockSizes.size()], length - start);

        for (size_t ch = 0; ch < channels.size(); ++ch)
            pointers[ch] = rendering.audio[ch].data() + start;

        juce::AudioBuffer<float> buffer (pointers.data(), static_cast<int> (channels.size()), static_cast<int> (frames));
        // Cleared for each block, and positions are offset by start, so an event at 10 in a block
        // starting at 512 is recorded at 522.
        midi.clear();
        rig.processor.processBlock (buffer, midi);

        for (const auto metadata : midi)
        {
            EXPECT_EQ (metadata.numBytes, 3);
            const auto* d = metadata.data;
            rendering.midi.push_back ({ static_cast<uint32_t> (start) + static_cast<uint32_t> (metadata.samplePosition), d[0], d[1], d[2] });
        }

        start += frames;
    }

    return rendering;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    // memcmp compares bits, so 0.0 against -0.0 counts as different, even though == would accept
    // it.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

struct Case
{
    const char* name;
    double sampleRate;
    std::vector<uint32_t> blockSizes;
};

class ClapRenderTest : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ClapRenderTest, TheToneGivesTheProcessorsOwnMidiAndAudioToTheBit)
{
    const auto& c = GetParam();

    // A second and a half of A4, with a little noise under it.
    auto tone = TestSignals::tone (c.sampleRate, static_cast<size_t> (1.5 * c.sampleRate), 440.0, 0.4f, 3);
    TestSignals::addNoise (tone, 0.002f, 11);
    const std::vector<std::vector<float>> channels { tone, tone };

    const auto expected = renderDirectly (c.sampleRate, channels, c.blockSizes);

    // What makes the comparison worth having: the MPE set-up and the note itself.
    const auto isMpeSetUp = [] (const PushedMidi& m) { return m.status == 0xB0; };
    // status != 0x90 requires the note on a channel other than the first, and data2 > 0 requires a
    // non-zero velocity.
    const auto isNote69 = [] (const PushedMidi& m) { return (m.status & 0xF0) == 0x90 && m.status != 0x90 && m.data1 == 69 && m.data2 > 0; };
    ASSERT_TRUE (std::any_of (expected.midi.begin(), expected.midi.end(), isMpeSetUp));
    ASSERT_TRUE (std::any_of (expected.midi.begin(), expected.midi.end(), isNote69));

    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
    // Activated at the case's rate with the largest block size, matching the limit the rig was
    // prepared with.
    ActivePlugin plugin (host,
                         ClapInstance { module.create (host, soothgageId) },
                         c.sampleRate,
                         *std::max_element (c.blockSizes.begin(), c.blockSizes.end()));
    const auto clap = renderThrough (plugin, channels, c.blockSizes);

    EXPECT_EQ (clap.midi, expected.midi);
    EXPECT_TRUE (bitIdentical (clap.audio[0], expected.audio[0]));
    EXPECT_TRUE (bitIdentical (clap.audio[1], expected.audio[1]));
    EXPECT_TRUE (host.logged().empty());
}

// Each case's name becomes the test name, which gtest only accepts if it is made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (BlockSizesAndRates,
                          ClapRenderTest,
                          ::testing::Values (Case { "44k_1", 44100.0, { 1 } },
                                             Case { "44k_64", 44100.0, { 64 } },
                                             Case { "44k_512", 44100.0, { 512 } },
                                             Case { "44k_441", 44100.0, { 441 } },
                                             Case { "44k_varying", 44100.0, { 512, 1, 64, 333, 7, 480 } },
                                             Case { "96k_64", 96000.0, { 64 } },
                                             Case { "96k_512", 96000.0, { 512 } },
                                             Case { "96k_999", 96000.0, { 999 } },
                                             Case { "96k_varying", 96000.0, { 17, 1024, 256, 3 } }),
                          [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });
