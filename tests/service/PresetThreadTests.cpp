#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"
#include "../support/ProcessorState.h"
#include "../support/ScratchHome.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// A host automates parameters on its audio thread, which calls the preset manager there, while
// the message thread saves and loads the state. These cases run under ThreadSanitizer too.
namespace
{
juce::String presetNameIn (const juce::MemoryBlock& block)
{
    const auto root = StateBlock::read (block.getData(), static_cast<int> (block.getSize()));
    return root != nullptr ? root->getStringAttribute ("presetName", "<missing>") : "<unreadable>";
}

double valueIn (const juce::MemoryBlock& block, const char* id)
{
    const auto root = StateBlock::read (block.getData(), static_cast<int> (block.getSize()));
    const auto* parameter = root != nullptr ? root->getChildByAttribute ("id", id) : nullptr;
    return parameter != nullptr ? parameter->getDoubleAttribute ("value") : std::nan ("");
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

    runMessageLoopUntil ([this] { return processor.apvts.state["presetName"].toString().isEmpty(); }, 10000);

    EXPECT_EQ (processor.apvts.state["presetName"].toString(), "");
    EXPECT_EQ (writes.threads.size(), 1u);
    expectOnlyMessageThreadWrites();
}
// Some hosts call the state from a thread of their own (the Linux VST3 host does, until an editor
// opens), while the message thread runs the preset manager's timer and the framework's own.
TEST (HostThreadState, LoadsAndSavesBesideTheMessageThreadsTimer)
{
    const ScratchHome home;

    struct Preset
    {
        const char* name;
        float outputGain;
        juce::MemoryBlock block;
    };

    std::vector<Preset> presets { { "Lead", -12.0f, {} }, { "Pad", 3.0f, {} } };
    for (auto& preset : presets)
    {
        PluginProcessor source;
        auto& gain = *source.apvts.getParameter (ParameterIds::OUTPUT_GAIN);
        gain.setValueNotifyingHost (gain.convertTo0to1 (preset.outputGain));
        source.apvts.state.setProperty ("presetName", preset.name, nullptr);
        preset.block = saveState (source);
    }

    PluginProcessor processor;

    // Counts the writes of the name into the live tree, by the thread that made them.
    struct Writes final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property.toString() == Service::PresetManager::presetNameProperty)
                ++(juce::Thread::getCurrentThreadId() == messageThread ? onMessageThread : elsewhere);
        }

        const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
        std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
    } writes;
    processor.apvts.state.addListener (&writes);

    std::vector<std::string> failures;
    std::atomic<bool> finished { false };
    std::thread host ([&]
                      {
                          const auto deadline = juce::Time::getMillisecondCounter() + 20000;
                          auto& sensitivity = *processor.apvts.getParameter (ParameterIds::SENSITIVITY);

                          for (size_t round = 0; round < 6 && failures.empty(); ++round)
                          {
                              const auto& preset = presets[round % presets.size()];
                              loadState (processor, preset.block);

                              const auto loaded = saveState (processor);
                              if (presetNameIn (loaded) != preset.name || valueIn (loaded, ParameterIds::OUTPUT_GAIN) != preset.outputGain)
                              {
                                  failures.push_back ("round " + std::to_string (round) + ": the load kept " + presetNameIn (loaded).toStdString());
                                  break;
                              }

                              // An edit from this thread: every save from now on names no preset,
                              // before and after the message thread has cleared the name in the tree.
                              sensitivity.setValueNotifyingHost (round % 2 != 0 ? 0.2f : 0.8f);
                              const auto clearsBefore = writes.onMessageThread.load();

                              while (writes.onMessageThread == clearsBefore && juce::Time::getMillisecondCounter() < deadline)
                                  if (const auto name = presetNameIn (saveState (processor)); name.isNotEmpty())
                                  {
                                      failures.push_back ("round " + std::to_string (round) + ": an edited state saved as " + name.toStdString());
                                      break;
                                  }

                              if (writes.onMessageThread == clearsBefore)
                                  failures.push_back ("round " + std::to_string (round) + ": the message thread never cleared the name");
                          }

                          finished = true;
                      });

    runMessageLoopUntil ([&finished] { return finished.load(); });

    host.join();
    processor.apvts.state.removeListener (&writes);

    EXPECT_EQ (failures, std::vector<std::string>());
    EXPECT_EQ (writes.elsewhere, 0);
}
// A host may destroy the plug-in on any thread, also while the message thread is inside the
// manager's timer callback: the destruction must wait for the callback to end.
TEST (PresetManagerLifetime, DestructionOnAnotherThreadWaitsForARunningTimerCallback)
{
    const ScratchHome home;
    PluginProcessor processor;
    processor.apvts.state.setProperty ("presetName", "Lead", nullptr);

    std::atomic<bool> destroyed { false };

    // Holds the timer's clearing of the name (on the message thread) for a while, and notes
    // whether the manager was destroyed meanwhile.
    struct InsideTheCallback final : juce::ValueTree::Listener
    {
        explicit InsideTheCallback (std::atomic<bool>& destroyedFlag) : destroyed (destroyedFlag) {}

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property.toString() != Service::PresetManager::presetNameProperty)
                return;

            entered = true;
            juce::Thread::sleep (200);
            destroyedMeanwhile = destroyed.load();
        }

        std::atomic<bool>& destroyed;
        std::atomic<bool> entered { false }, destroyedMeanwhile { false };
    } callback (destroyed);
    processor.apvts.state.addListener (&callback);

    // A change from another thread, which the timer carries out.
    std::thread ([&] { processor.apvts.getParameter (ParameterIds::SENSITIVITY)->setValueNotifyingHost (0.9f); }).join();

    std::thread host ([&]
                      {
                          while (! callback.entered)
                              std::this_thread::yield();

                          processor.presetManager.reset();
                          destroyed = true;
                      });

    runMessageLoopUntil ([&destroyed] { return destroyed.load(); }, 10000);

    ASSERT_TRUE (callback.entered) << "the timer never cleared the name";
    host.join();
    processor.apvts.state.removeListener (&callback);

    EXPECT_FALSE (callback.destroyedMeanwhile);
}
} // namespace
