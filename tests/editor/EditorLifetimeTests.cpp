#include "EditorInspector.h"

#include "processor/ParameterIds.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// An editor opened and closed again and again while a real audio thread processes blocks and
// automates a parameter, as a host does: the editor's own timer and the attachments' updates run
// through the message loop. Nothing may crash, leak or race (the sanitizer builds run this too).
namespace
{
class AudioThread
{
public:
    explicit AudioThread (PluginProcessor& p) : processor (p)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto& sensitivity = *processor.apvts.getParameter (ParameterIds::SENSITIVITY);
        auto phase = 0.0f;

        for (auto block = 0; running; ++block)
        {
            // A steady A3 (220 Hz).
            for (auto i = 0; i < blockSize; ++i)
            {
                for (auto ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.4f * std::sin (juce::MathConstants<float>::twoPi * phase));

                phase += 220.0f / (float) sampleRate;
                phase -= std::floor (phase);
            }

            // Each block publishes one reading into the ring the editor drains.
            midi.clear();
            processor.processBlock (buffer, midi);

            // Host automation arrives on the audio thread.
            if (block % 8 == 0)
                sensitivity.setValueNotifyingHost ((float) (block % 100) / 100.0f);

            ++blocks;
        }
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    PluginProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

TEST (EditorLifetime, OpensAndClosesWhileBlocksAreProcessed)
{
    PluginProcessor processor;
    AudioThread audio (processor);

    for (auto round = 0; round < 12; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // Every other editor is closed at once, before its first tick, with the automation's
        // updates possibly still pending.
        if (round % 2 == 1)
            continue;

        const PluginEditorInspector inspect (*editor);

        // The editor's own timer drains the ring while the audio thread fills it.
        for (auto waited = 0; inspect.latencyLabel().getText().isEmpty() && waited < 5000; waited += 10)
            runMessageLoopFor (10);

        EXPECT_TRUE (inspect.latencyLabel().getText().startsWith ("LAT ")) << round;
        EXPECT_GT (inspect.stripChart().getWriteIndex(), 0) << round;

        // A user's edit while the host automates the same parameter.
        inspect.knobs()[0]->setValue (round * 5.0, juce::sendNotificationSync);
        runMessageLoopFor (20);
    }

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
} // namespace
