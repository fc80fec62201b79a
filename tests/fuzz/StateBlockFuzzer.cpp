// Coverage-guided fuzzing of the state loader (libFuzzer, with AddressSanitizer and
// UndefinedBehaviorSanitizer). A host's state block is untrusted: whatever the bytes, the loader
// must either refuse the block and leave the state as it was, or load it, leaving every parameter
// finite and in its range and a state that saves into a block which loads back to the same state.
// The processor here holds the real parameter layout and loads and saves exactly as the plug-in's
// processor does (the preset manager, which only follows the loaded tree, is left out).

#include "clap/ProbeProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
class ParameterState final : public ProbeProcessor
{
public:
    ParameterState()
        : apvts (*this, nullptr, "Parameters", PluginProcessor::createParameterLayout())
    {
        apvts.state.setProperty ("presetName", juce::String(), nullptr);
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        getStateInformation (block);
        return block;
    }

    // Whether the block was loaded.
    bool load (const void* data, int size)
    {
        const auto tree = StateBlock::load (data, size, apvts);

        if (tree.isValid())
            apvts.replaceState (tree);

        return tree.isValid();
    }

    void getStateInformation (juce::MemoryBlock& block) override { StateBlock::save (apvts.copyState(), block); }
    void setStateInformation (const void* data, int size) override { load (data, size); }

    juce::AudioProcessorValueTreeState apvts;
};

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + StateBlock::headerSize,
                                   static_cast<int> (block.getSize()) - StateBlock::headerSize);
}

void require (bool condition, const char* rule)
{
    if (! condition)
    {
        std::fprintf (stderr, "state loader: %s\n", rule);
        std::abort();
    }
}

// Everything of a state that the plug-in acts on.
juce::StringArray settingsOf (ParameterState& state)
{
    juce::StringArray settings;

    for (const auto* id : ParameterIds::all)
        settings.add (juce::String (state.apvts.getParameter (id)->getValue(), 9));

    for (const auto* property : { "presetName", "currentCategory" })
        settings.add (state.apvts.state.getProperty (property).toString());

    return settings;
}

void requireFiniteParametersInRange (ParameterState& state)
{
    for (const auto* id : ParameterIds::all)
    {
        const auto* parameter = state.apvts.getParameter (id);
        const auto normalised = parameter->getValue();
        const auto plain = state.apvts.getRawParameterValue (id)->load();
        const auto& range = parameter->getNormalisableRange();

        require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "a parameter left its normalised range");
        require (std::isfinite (plain) && plain >= range.start && plain <= range.end, "a parameter's value left its range");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree runs timers: the framework's message manager must exist. It lives as long
    // as the process and is never shut down: the framework's own statics, made later, would be gone
    // before a static shutdown ran at exit.
    static const auto* const framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return 0;

    ParameterState state;
    const auto before = state.save();

    if (! state.load (data, static_cast<int> (size)))
    {
        require (state.save() == before, "a refused block changed the state");
        return 0;
    }

    requireFiniteParametersInRange (state);

    // What was loaded survives a save and a load: the parameters, the preset name and the category.
    // The text of the block may change once (a value outside its parameter's range, for one, is
    // written back as the value the parameter took), and from then on it stays as it is.
    const auto saved = state.save();
    ParameterState reloaded;
    require (reloaded.load (saved.getData(), static_cast<int> (saved.getSize())), "a loaded state saved a block that is refused");
    if (settingsOf (reloaded) != settingsOf (state))
        std::fprintf (stderr, "loaded:\n%s\nloaded from its saved block:\n%s\n", settingsOf (state).joinIntoString (" | ").toRawUTF8(),
                      settingsOf (reloaded).joinIntoString (" | ").toRawUTF8());

    require (settingsOf (reloaded) == settingsOf (state), "a loaded state saved a block that loads other settings");

    const auto resaved = reloaded.save();
    ParameterState again;
    require (again.load (resaved.getData(), static_cast<int> (resaved.getSize())), "a saved block was refused");

    if (again.save() != resaved)
        std::fprintf (stderr, "saved:\n%s\nsaved after loading that:\n%s\n", textOf (resaved).toRawUTF8(), textOf (again.save()).toRawUTF8());

    require (again.save() == resaved, "saving and loading does not settle");
    return 0;
}
