#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"
#include "../support/ProcessorState.h"
#include "../support/ScratchHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The framework's own step of its message loop (what its timed dispatch loop calls, which is
// compiled out while modal loops are off): dispatches one pending message, or returns false.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// A host automates parameters on its audio thread, which calls the preset manager there, while
// the message thread saves and loads the state. These cases run under ThreadSanitizer too.
namespace
{
juce::String presetNameIn (const juce::MemoryBlock& block)
{
    const auto root = StateBlock::read (block.getData(), static_cast<int> (block.getSize()));
    return root != nullptr ? root->getStringAttribute ("presetName", "<missing>") : "<unreadable>";
}

// Records on which thread each write of the preset name into the state tree happened.
struct NameWrites final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property.toString() == Service::PresetManager::presetNameProperty)
            threads.push_back (juce::Thread::getCurrentThreadId());
    }

    std::vector<juce::Thread::ThreadID> threads;
};

class AudioThreadAutomation : public testing::Test
{
protected:
    void SetUp() override
    {
        processor.apvts.state.setProperty ("presetName", "Lead", nullptr);
        processor.apvts.state.addListener (&writes);
    }

    void TearDown() override
    {
        processor.apvts.state.removeListener (&writes);
    }

    // Automates a parameter on another thread the way a host applies it inside its processing
    // call; runs whileRunning on this (the message) thread until the automation has finished.
    template <typename Action>
    void automate (int changes, Action&& whileRunning)
    {
        std::atomic<bool> finished { false };
        std::thread audio ([&]
                           {
                               auto& gain = *processor.apvts.getParameter (ParameterIds::OUTPUT_GAIN);

                               for (int i = 0; i < changes; ++i)
                               {
                                   gain.setValue ((i % 2) != 0 ? 0.25f : 0.75f);
                                   gain.sendValueChangedMessageToListeners (gain.getValue());
                               }

                               finished = true;
                           });

        while (! finished)
            whileRunning();

        audio.join();
    }

    void automate (int changes)
    {
        automate (changes, [] { std::this_thread::yield(); });
    }

    void expectOnlyMessageThreadWrites() const
    {
        for (const auto thread : writes.threads)
            EXPECT_EQ (thread, messageThread);
    }

    const ScratchHome home;
    PluginProcessor processor;
    NameWrites writes;
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
};

TEST_F (AudioThreadAutomation, ClearsTheNameInTheNextSaveAndWritesOnlyOnTheMessageThread)
{
    std::vector<juce::String> namesWhileRunning;
    automate (2000, [&] { namesWhileRunning.push_back (presetNameIn (saveState (processor))); });

    EXPECT_EQ (presetNameIn (saveState (processor)), "");
    EXPECT_EQ (writes.threads.size(), 1u);
    expectOnlyMessageThreadWrites();

    // Once a save has shown the name cleared, it never comes back.
    const auto firstCleared = std::find (namesWhileRunning.begin(), namesWhileRunning.end(), "");
    EXPECT_TRUE (std::all_of (firstCleared, namesWhileRunning.end(), [] (const auto& name) { return name.isEmpty(); }));
}

TEST_F (AudioThreadAutomation, ALoadDiscardsAClearRequestedBeforeIt)
{
    PluginProcessor source;
    source.apvts.state.setProperty ("presetName", "Pad", nullptr);
    const auto block = saveState (source);

    automate (10);
    loadState (processor, block);
    EXPECT_EQ (presetNameIn (saveState (processor)), "Pad");

    automate (10);
    EXPECT_EQ (presetNameIn (saveState (processor)), "");
    expectOnlyMessageThreadWrites();
}

TEST_F (AudioThreadAutomation, TheMessageThreadClearsTheNameWithoutWaitingForASave)
{
    automate (10);
    EXPECT_EQ (processor.apvts.state["presetName"].toString(), "Lead");

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (processor.apvts.state["presetName"].toString().isNotEmpty() && juce::Time::getMillisecondCounter() < deadline)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    EXPECT_EQ (processor.apvts.state["presetName"].toString(), "");
    EXPECT_EQ (writes.threads.size(), 1u);
    expectOnlyMessageThreadWrites();
}
} // namespace
