#include "PresetManager.h"

#include "FolderEntry.h"
#include "Trash.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Service
{
namespace
{
    const juce::Identifier currentCategoryProperty { "currentCategory" };
    // What the parameter state names its children and their properties.
    const juce::Identifier parameterType { "PARAM" }, parameterIdProperty { "id" }, parameterValueProperty { "value" };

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

    // Asks the message manager, which takes a lock of its own: never call on the audio thread.
    bool isMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    // Marks the calling thread as the one carrying out a load, for as long as it lives.
    class LoadScope final
    {
    public:
        explicit LoadScope (std::atomic<juce::Thread::ThreadID>& loadingThreadToSet)
            : loadingThread (loadingThreadToSet)
        {
            loadingThread = juce::Thread::getCurrentThreadId();
        }

        ~LoadScope() { loadingThread = nullptr; }

    private:
        std::atomic<juce::Thread::ThreadID>& loadingThread;

        JUCE_DECLARE_NON_COPYABLE (LoadScope)
    };

    // The parameter state binds a parameter to the last of its children that carries its id.
    juce::ValueTree childFor (const juce::ValueTree& tree, const juce::String& id)
    {
        juce::ValueTree found;

        for (const auto& child : tree)
            if (child.hasType (parameterType) && child[parameterIdProperty] == id)
                found = child;

        return found;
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
      presetDirectory (defaultDirectory())
{
    if (isMessageThread())
        messageThreadHint.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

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
    // The timer calls back on the message thread, where the framework also notifies the tree's
    // listeners, and a host may destroy the plug-in on another thread. While this thread holds the
    // message manager's lock (the message thread holds it anyway) no callback is running; after
    // stopTimer none starts, and the listener lists can change safely.
    std::optional<juce::MessageManagerLock> messageManagerLock;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        messageManagerLock.emplace();

    stopTimer();
    removeParameterListeners();
    valueTreeState.state.removeListener (this);

    // The bindings are listeners of the tree too.
    currentPreset.referTo (juce::Value());
    currentCategory.referTo (juce::Value());
}

void PresetManager::bindToState (juce::ValueTree tree)
{
    currentPreset.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
    currentCategory.referTo (tree.getPropertyAsValue (currentCategoryProperty, nullptr));
}

void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    // The tree has already been switched when this is called: binding anew here could run out of
    // memory with nobody left to undo the switch.
    for (const auto* prepared : preparedBindings)
        if (prepared != nullptr && prepared->tree == tree)
        {
            currentPreset.referTo (prepared->preset);
            currentCategory.referTo (prepared->category);
            return;
        }

    bindToState (tree);
}

void PresetManager::parameterValueChanged (int, float)
{
    const auto thisThread = juce::Thread::getCurrentThreadId();
    const auto loading = loadingThread.load();

    // The changes a load makes are the loaded state's own values, not edits of it.
    if (thisThread == loading)
        return;

    // Made beside a load: undoing the load would put the value back.
    if (loading != nullptr)
        ++changesBesideReplacement;

    // Typically the audio thread: it must not touch the tree, nor lock or wait for a thread that does.
    clearRequested.store (true, std::memory_order_release);

    // An edit on the message thread clears the name at once.
    if (thisThread == messageThreadHint.load (std::memory_order_relaxed))
        applyPendingClear();
}

void PresetManager::parameterGestureChanged (int, bool)
{
}

PresetManager::Bindings PresetManager::bindingsFor (juce::ValueTree tree)
{
    return { tree,
             tree.getPropertyAsValue (presetNameProperty, nullptr),
             tree.getPropertyAsValue (currentCategoryProperty, nullptr) };
}

PresetManager::Replacement PresetManager::replaceState (const juce::ValueTree& newState)
{
    const juce::ScopedLock lock (stateLock);
    changesBesideReplacement = 0;
    const LoadScope loading (loadingThread);

    // Everything the replacement and its undoing need is made before anything changes: running out
    // of memory here leaves all as it was.
    const auto& parameters = valueTreeState.processor.getParameters();
    std::optional<Bindings> next, old;
    std::vector<float> values;

    try
    {
        values.reserve (static_cast<size_t> (parameters.size()));

        for (const auto* parameter : parameters)
            values.push_back (parameter->getValue());

        // Brings the tree up to date with the parameters (the framework's copy does): after an
        // undo they find in it exactly the values they hold, and reconnecting them changes nothing.
        auto current = valueTreeState.copyState();

        // After a replacement that could be neither finished nor undone the tree may not hold
        // them: an undo then goes back to this copy with them written in, rather than to the live
        // tree mended in place, which the framework writes on the message thread.
        if (valuesOutOfTree)
            writeParameterValuesInto (current);

        next.emplace (bindingsFor (newState));
        old.emplace (bindingsFor (valuesOutOfTree ? current : valueTreeState.state));
    }
    catch (const std::exception&)
    {
        return Replacement::undone;
    }

    preparedBindings[0] = &*next;
    preparedBindings[1] = &*old;
    const juce::ScopeGuard forgetBindings { [this] { preparedBindings[0] = preparedBindings[1] = nullptr; } };

    try
    {
        valueTreeState.replaceState (newState);
        clearRequested.store (false, std::memory_order_release);
        valuesOutOfTree = false;
        return Replacement::replaced;
    }
    catch (const std::exception&)
    {
    }

    if (undoReplacement (*old, values))
    {
        valuesOutOfTree = false;
        return changesBesideReplacement > 0 ? Replacement::undoneOverOtherChanges : Replacement::undone;
    }

    followParameterValues();
    return Replacement::unsettled;
}

bool PresetManager::undoReplacement (const Bindings& old, const std::vector<float>& values)
{
    try
    {
        // The values first: once every parameter holds its old value again, the old tree holds it
        // too, and switching back to it reconnects the parameters without changing any.
        const auto& parameters = valueTreeState.processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto value = values[static_cast<size_t> (i)];

            if (parameters[i]->getValue() != value)
                parameters[i]->setValueNotifyingHost (value);
        }

        valueTreeState.replaceState (old.tree);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void PresetManager::followParameterValues() noexcept
{
    // The audio reads the values the parameter state keeps beside each parameter, which a listener
    // failing before it was told may have left behind.
    for (auto* parameter : valueTreeState.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* plain = valueTreeState.getRawParameterValue (ranged->paramID))
                plain->store (ranged->convertFrom0to1 (ranged->getValue()));

    // A preset name no longer says what these values are.
    valuesOutOfTree = true;
    clearRequested.store (true, std::memory_order_release);
}

void PresetManager::writeParameterValuesInto (juce::ValueTree& copy) const
{
    for (auto* parameter : valueTreeState.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        auto child = childFor (copy, ranged->paramID);
        const auto value = ranged->convertFrom0to1 (ranged->getValue());

        // Written as the parameter state writes it, and only where it differs, so that a save
        // is byte for byte the one the parameter state would have made.
        if (child.isValid() && static_cast<float> (child[parameterValueProperty]) != value)
            child.setProperty (parameterValueProperty, static_cast<double> (value), nullptr);
    }
}

juce::ValueTree PresetManager::copyState()
{
    const juce::ScopedLock lock (stateLock);
    applyPendingClear();

    auto copy = valueTreeState.copyState();

    if (valuesOutOfTree)
        writeParameterValuesInto (copy);

    // Off the message thread the request stays for it to carry out; the save already leaves the name out.
    if (clearRequested.load (std::memory_order_acquire) && copy[presetNameProperty].toString().isNotEmpty())
        copy.setProperty (presetNameProperty, juce::String(), nullptr);

    return copy;
}

void PresetManager::applyPendingClear()
{
    // The message thread is also where the framework writes parameter values into the tree, under
    // a lock of its own: writing the tree anywhere else could meet those writes.
    if (! isMessageThread())
        return;

    // Never wait here: a host call holding the lock finishes first, and the timer comes back.
    const juce::ScopedTryLock lock (stateLock);

    if (lock.isLocked() && clearRequested.exchange (false, std::memory_order_acquire))
        clearPresetName();
}

void PresetManager::timerCallback()
{
    messageThreadHint.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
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

    return entryIn (presetDirectory, category);
}

juce::String PresetManager::getCurrentPreset()
{
    const juce::ScopedLock lock (stateLock);
    applyPendingClear();

    return clearRequested.load (std::memory_order_acquire) ? juce::String() : currentPreset.toString();
}

juce::String PresetManager::getCurrentCategory() const
{
    const juce::ScopedLock lock (stateLock);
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

    if (folder == juce::File())
        return;

    if (folder.isDirectory())
    {
        auto allMoved = true;

        for (const auto& preset : presetFilesIn (folder))
            allMoved = Trash::moveToTrash (preset) && allMoved;

        // Deleting the folder now would destroy the presets the trash did not take. Links are not
        // followed: a category that is a link loses the link, never anything else in the folder it
        // leads to.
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
