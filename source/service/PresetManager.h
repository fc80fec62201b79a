#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace Service
{
// Keeps one processor's preset bookkeeping: the preset folder with its categories (the root is
// the category "Default", every sub-folder another one), the listings of presets and categories,
// and the current preset name and category, bound to properties of the parameter state so that
// they travel with the state block. Any parameter change clears the name, so that a saved state
// never names a preset for settings that were edited afterwards.
//
// Threads: a host may create the processor, load and save its state and destroy it on threads of
// its own choosing, and it changes parameters on its audio thread as well. The state tree is
// written only by the message thread (where the framework writes parameter values into it too)
// and by state loads, and every use of it by the manager and the state calls holds one lock. A
// parameter change raises an atomic request; the message thread carries it out at once for its own
// edits, otherwise on a timer, and a save leaves the name out while a request is pending. The
// audio thread never locks, allocates or waits here.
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

    // How a replacement of the state ended.
    enum class Replacement
    {
        replaced,               // the new state is in place, with its values and its preset name
        undone,                 // memory ran out on the way; state, values and name are as they were
        undoneOverOtherChanges, // the same, putting back changes another thread made meanwhile
        unsettled               // memory ran out, and again while undoing: values may be the new state's
    };

    // State loads must come through here rather than the parameter state's replaceState: the
    // parameter changes a load causes must not clear the name the loaded state carries, whichever
    // of the tree's listeners the framework calls first, and a clear requested before or during the
    // load concerns settings that the load replaces.
    // A replacement is whole or undone: the framework switches the tree before it tells its
    // listeners, so a listener running out of memory (a control of an open editor updating its
    // text) would leave the parameters partly changed and the tree cut loose from them. An undo
    // puts back every value as it was when the replacement began, also one that another thread
    // changed meanwhile. Should the undoing run out of memory as well, the values stay as they
    // are, the audio follows them, the preset name goes and saves write them as they are. Any
    // thread.
    Replacement replaceState (const juce::ValueTree& newState);

    // A copy of the state for a save: the current parameter values, and no preset name when a
    // parameter changed after the name was set. Any thread.
    juce::ValueTree copyState();

    // The preset folder this manager lists, resolved once when it was created.
    const juce::File& getPresetDirectory() const noexcept { return presetDirectory; }

    void rescanPresets();
    juce::StringArray getAllPresets() const;
    juce::StringArray getAllCategories() const;
    juce::StringArray getPresetsInCategory (const juce::String& category) const;

    // The preset folder for an empty name or "Default", else its sub-folder of that name (taken
    // literally, "~Old" included), whether it exists or not. A name that is not a plain folder
    // name (a path separator, ".", "..") gives an empty File: names come from the file system and
    // go back to it.
    juce::File getCategoryDirectory (const juce::String& category) const;

    // The listings of the last rescan.
    const juce::StringArray& getScannedPresets() const noexcept { return allPresets; }
    const juce::StringArray& getScannedCategories() const noexcept { return allCategories; }

    // Any thread.
    juce::String getCurrentPreset();
    juce::String getCurrentCategory() const;

    void addParameterListeners();
    void removeParameterListeners();

    // Moves the category's presets to the trash, then deletes its folder with everything else in
    // it; of a category that is a symbolic link only the link is deleted. A preset that cannot be
    // moved to the trash stays where it is, and so does the folder: a preset is never destroyed
    // for good. Refused (without a rescan): an empty name, "Default", a name refused by
    // getCategoryDirectory.
    void deleteCategory (const juce::String& category);

    // Result of the menu that offers the categories for deletion: item n (from 1; 0 is a
    // dismissed menu) is the n-th scanned category. Asks for confirmation in an OK/cancel box
    // whose callback is createDeleteConfirmation's.
    void handlePresetMenuResult (int menuResult);

    // The callback of the deletion's confirmation box: the result 1 (the confirming button)
    // deletes the category; any other result, or a manager that no longer exists, does nothing.
    std::function<void (int)> createDeleteConfirmation (const juce::String& category);

private:
    // A tree with the preset name and category bound to it, made before it becomes the state.
    struct Bindings
    {
        juce::ValueTree tree;
        juce::Value preset, category;
    };

    static Bindings bindingsFor (juce::ValueTree tree);

    void timerCallback() override;
    void bindToState (juce::ValueTree tree);
    // Puts every parameter back to its value and the old state back in place; false when memory
    // ran out on the way.
    bool undoReplacement (const Bindings& old, const std::vector<float>& values);
    // Lets the audio and saves follow the parameters' own values without telling anyone, which
    // can no longer fail.
    void followParameterValues() noexcept;
    // Writes each parameter's value into its child of a copy of the state where the child holds
    // another.
    void writeParameterValuesInto (juce::ValueTree& copy) const;
    // Carries out a requested clear when called on the message thread and nobody else holds the
    // state lock (the framework may hold a parameter's listener lock here, which a load takes).
    void applyPendingClear();
    void clearPresetName();

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Value currentPreset;
    juce::Value currentCategory;
    juce::StringArray allPresets;
    juce::StringArray allCategories;

    const juce::File presetDirectory;

    // Guards the state tree between the message thread and host calls on other threads.
    juce::CriticalSection stateLock;
    // The bindings a redirection of the tree takes while a replacement runs, so that binding
    // cannot run out of memory half-way; null otherwise.
    const Bindings* preparedBindings[2] {};
    // Set when a replacement could be neither finished nor undone, until the next one is finished
    // or undone: parameters may meanwhile be connected to no tree or another one, so saves take
    // their values from the parameters themselves.
    bool valuesOutOfTree = false;
    // Changes of parameters made on other threads while a replacement runs.
    std::atomic<int> changesBesideReplacement { 0 };
    std::atomic<bool> clearRequested { false };
    // The thread carrying out a state load, while it does: the changes it makes are the load's.
    std::atomic<juce::Thread::ThreadID> loadingThread { nullptr };
    // The message thread as last seen (at construction there, then by every timer callback):
    // only there, never on the audio thread, may a parameter change ask the message manager
    // whether it is on the message thread, which takes a lock.
    std::atomic<juce::Thread::ThreadID> messageThreadHint { nullptr };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace Service
