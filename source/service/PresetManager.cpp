#include "PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Service
{
namespace
{
    const juce::Identifier currentCategoryProperty { "currentCategory" };

    // How soon a clear requested on the audio thread reaches the state tree when no save comes
    // first; saves apply it at once.
    constexpr int pendingClearIntervalMs = 100;

    constexpr int confirmingResult = 1;

    juce::Array<juce::File> presetFilesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*." + PresetManager::extension);
    }

    juce::StringArray presetNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : presetFilesIn (folder))
            names.add (file.getFileNameWithoutExtension());

        return names;
    }

    juce::Thread::ThreadID currentMessageThread()
    {
        // Read once here, on the message thread: asking the message manager later takes its lock,
        // which the audio thread must not.
        if (const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
            return messageManager->getCurrentMessageThread();

        return juce::Thread::getCurrentThreadId();
    }
} // namespace

juce::File PresetManager::defaultDirectory()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // A child of an empty path would be a folder at the root of the file system.
    if (documents == juce::File())
        return {};

    return documents.getChildFile ("Marrowfen").getChildFile ("Soothgage").getChildFile ("Presets");
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : valueTreeState (state),
      presetDirectory (defaultDirectory()),
      messageThread (currentMessageThread())
{
    if (! presetDirectory.exists())
        presetDirectory.createDirectory();

    valueTreeState.state.addListener (this);
    bindToState (valueTreeState.state);
    addParameterListeners();
    rescanPresets();

    startTimer (pendingClearIntervalMs);
}

PresetManager::~PresetManager()
{
    stopTimer();
    removeParameterListeners();
    valueTreeState.state.removeListener (this);
}

void PresetManager::bindToState (juce::ValueTree tree)
{
    currentPreset.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
    currentCategory.referTo (tree.getPropertyAsValue (currentCategoryProperty, nullptr));
}

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    bindToState (tree);
}

void PresetManager::parameterValueChanged (int, float)
{
    if (juce::Thread::getCurrentThreadId() != messageThread)
    {
        // Typically the audio thread: it must not touch the tree, nor lock or wait for the thread that does.
        clearRequested.store (true, std::memory_order_release);
        return;
    }

    // The changes a load makes are the loaded state's own values, not edits of it.
    if (! stateLoadInProgress)
        clearPresetName();
}

void PresetManager::parameterGestureChanged (int, bool)
{
}

void PresetManager::replaceState (const juce::ValueTree& newState)
{
    clearRequested.store (false, std::memory_order_relaxed);

    const juce::ScopedValueSetter<bool> loading (stateLoadInProgress, true);
    valueTreeState.replaceState (newState);
}

void PresetManager::applyPendingClear()
{
    if (clearRequested.exchange (false, std::memory_order_acquire))
        clearPresetName();
}

void PresetManager::timerCallback()
{
    applyPendingClear();
}

void PresetManager::clearPresetName()
{
    if (currentPreset.toString().isNotEmpty())
        currentPreset = juce::String();
}

void PresetManager::rescanPresets()
{
    allPresets = getAllPresets();
    allCategories = getAllCategories();
}

juce::StringArray PresetManager::getAllPresets() const
{
    auto presets = presetNamesIn (presetDirectory);

    for (const auto& category : getAllCategories())
    {
        // A sub-folder named "Default" is not listed: that name always means the root.
        if (category == defaultCategory)
            continue;

        for (const auto& name : getPresetsInCategory (category))
            presets.add (category + "/" + name);
    }

    return presets;
}

juce::StringArray PresetManager::getAllCategories() const
{
    juce::StringArray categories;

    for (const auto& folder : presetDirectory.findChildFiles (juce::File::findDirectories, false, "*"))
        categories.add (folder.getFileName());

    categories.sortNatural();
    categories.insert (0, defaultCategory);
    return categories;
}

juce::StringArray PresetManager::getPresetsInCategory (const juce::String& category) const
{
    const auto folder = getCategoryDirectory (category);

    if (! folder.isDirectory())
        return {};

    return presetNamesIn (folder);
}

juce::File PresetManager::getCategoryDirectory (const juce::String& category) const
{
    if (category.isEmpty() || category == defaultCategory)
        return presetDirectory;

    const auto folder = presetDirectory.getChildFile (category);

    // Exactly one plain path component: the framework resolves "..", "." and separators on its
    // way, so anything else ends somewhere other than directly below the preset folder.
    if (folder.getParentDirectory() != presetDirectory || folder.getFileName() != category)
        return {};

    return folder;
}

juce::String PresetManager::getCurrentPreset()
{
    applyPendingClear();
    return currentPreset.toString();
}

juce::String PresetManager::getCurrentCategory() const
{
    return currentCategory.toString();
}

void PresetManager::addParameterListeners()
{
    // The framework skips a parameter this manager already listens to.
    for (auto* parameter : valueTreeState.processor.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (parameter) != nullptr)
            parameter->addListener (this);
}

void PresetManager::removeParameterListeners()
{
    for (auto* parameter : valueTreeState.processor.getParameters())
        if (dynamic_cast<juce::RangedAudioParameter*> (parameter) != nullptr)
            parameter->removeListener (this);
}

void PresetManager::deleteCategory (const juce::String& category)
{
    if (category.isEmpty() || category == defaultCategory)
        return;

    const auto folder = getCategoryDirectory (category);

    // A linked folder may lead anywhere, even into another category: deleting "through" it could
    // empty a folder that this category does not own.
    if (folder == juce::File() || folder.isSymbolicLink())
        return;

    if (folder.isDirectory())
    {
        auto allMoved = true;

        for (const auto& preset : presetFilesIn (folder))
            allMoved = preset.moveToTrash() && allMoved;

        // Deleting the folder now would destroy the presets the trash did not take.
        if (allMoved)
            folder.deleteRecursively (false);
    }

    rescanPresets();
}

void PresetManager::handlePresetMenuResult (int menuResult)
{
    if (menuResult < 1 || menuResult > allCategories.size())
        return;

    const auto category = allCategories[menuResult - 1];

    if (category == defaultCategory)
        return;

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        "Delete Category",
                                        "Delete the category \"" + category
                                            + "\"? Its presets are moved to the trash; everything else in its folder is deleted.",
                                        "Delete",
                                        "Cancel",
                                        nullptr,
                                        juce::ModalCallbackFunction::create (createDeleteConfirmation (category)));
}

std::function<void (int)> PresetManager::createDeleteConfirmation (const juce::String& category)
{
    return [manager = juce::WeakReference<PresetManager> (this), category] (int result)
    {
        if (result == confirmingResult && manager != nullptr)
            manager->deleteCategory (category);
    };
}
} // namespace Service
