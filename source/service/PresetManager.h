#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace Service
{
// Keeps one processor's preset bookkeeping: the preset folder with its categories (the root is
// the category "Default", every sub-folder another one), the listings of presets and categories,
// and the current preset name and category, bound to properties of the parameter state so that
// they travel with the state block. Any parameter change clears the name, so that a saved state
// never names a preset for settings that were edited afterwards.
//
// Threads: everything runs on the message thread except parameterValueChanged, which a host calls
// on its audio thread while it automates. There the manager only raises an atomic request, which
// the message thread carries out on a timer and before every save: the state tree is only ever
// written by the message thread, and the audio thread never locks, allocates or waits here.
class PresetManager final : public juce::ValueTree::Listener,
                            public juce::AudioProcessorParameter::Listener,
                            private juce::Timer
{
public:
    inline static const juce::String extension { "mrwf" };
    inline static const juce::String presetNameProperty { "presetName" };
    inline static const juce::String defaultCategory { "Default" };

    // <documents>/Marrowfen/Soothgage/Presets, resolved from the user's environment at each call
    // (never at library load, when a host may not have set it up yet). Empty when the documents
    // folder cannot be determined.
    static juce::File defaultDirectory();

    // Creates the preset folder when missing, binds to the state's preset name and category,
    // listens to every parameter and scans the folder. Call on the message thread, once the state
    // holds "presetName".
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);
    ~PresetManager() override;

    void valueTreeRedirected (juce::ValueTree& tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // State loads must come through here rather than the parameter state's replaceState: the
    // parameter changes a load causes must not clear the name the loaded state carries, whichever
    // of the tree's listeners the framework calls first, and a clear requested before the load
    // concerns settings that the load replaces.
    void replaceState (const juce::ValueTree& newState);

    // Carries out a clear requested off the message thread. Call before reading the state tree
    // for a save, so that the save never names a preset for settings that changed before it.
    void applyPendingClear();

    // The preset folder this manager lists, resolved once when it was created.
    const juce::File& getPresetDirectory() const noexcept { return presetDirectory; }

    void rescanPresets();
    juce::StringArray getAllPresets() const;
    juce::StringArray getAllCategories() const;
    juce::StringArray getPresetsInCategory (const juce::String& category) const;

    // The preset folder for an empty name or "Default", else its sub-folder of that name, whether
    // it exists or not. A name that is not a plain folder name (a path separator, ".", "..", an
    // absolute path) gives an empty File: names come from the file system and go back to it.
    juce::File getCategoryDirectory (const juce::String& category) const;

    // The listings of the last rescan.
    const juce::StringArray& getScannedPresets() const noexcept { return allPresets; }
    const juce::StringArray& getScannedCategories() const noexcept { return allCategories; }

    juce::String getCurrentPreset();
    juce::String getCurrentCategory() const;

    void addParameterListeners();
    void removeParameterListeners();

    // Moves the category's presets to the trash, then deletes its folder with everything else in
    // it. A preset that cannot be moved to the trash stays where it is, and so does the folder:
    // a preset is never destroyed for good. Refused (without a rescan): an empty name,
    // "Default", a name refused by getCategoryDirectory, a folder that is a symbolic link.
    void deleteCategory (const juce::String& category);

    // Result of the menu that offers the categories for deletion: item n (from 1; 0 is a
    // dismissed menu) is the n-th scanned category. Asks for confirmation in an OK/cancel box
    // whose callback is createDeleteConfirmation's.
    void handlePresetMenuResult (int menuResult);

    // The callback of the deletion's confirmation box: the result 1 (the confirming button)
    // deletes the category; any other result, or a manager that no longer exists, does nothing.
    std::function<void (int)> createDeleteConfirmation (const juce::String& category);

private:
    void timerCallback() override;
    void bindToState (juce::ValueTree tree);
    void clearPresetName();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Value currentPreset;
    juce::Value currentCategory;
    juce::StringArray allPresets;
    juce::StringArray allCategories;

    const juce::File presetDirectory;

    // The thread that may write the state tree; the timer runs there too.
    const juce::Thread::ThreadID messageThread;
    std::atomic<bool> clearRequested { false };
    bool stateLoadInProgress = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace Service
