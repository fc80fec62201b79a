// The wrapper around processors of other kinds than Soothgage's: parameters in groups and with
// long names, a processor without parameter objects, one with the optional CLAP capability bases,
// and one that still reports to its listeners while it is being destroyed.

#include "ProbeProcessor.h"
#include "WrapperFixture.h"

#include <limits>
#include <new>
#include <thread>
#include <utility>

namespace
{
using Calls = std::vector<std::string>;

clap_id hashOf (const juce::String& identifier)
{
    return static_cast<clap_id> (identifier.hashCode());
}

juce::String repeated (const char* utf8, int times)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times);
}

class ClapOtherProcessorTest : public ::testing::Test
{
protected:
    ClapOtherProcessorTest() { host.offer (CLAP_EXT_PARAMS, &host.params); }

    // The wrapper around the processor, held through its record as a host holds it, initialised.
    ClapInstance wrap (std::unique_ptr<juce::AudioProcessor> processor)
    {
        auto instance = wrapperInstance (host, std::move (processor));
        EXPECT_TRUE (instance->init (instance.get()));
        return instance;
    }

    static clap_param_info info (const ClapInstance& instance, uint32_t index)
    {
        clap_param_info result {};
        EXPECT_TRUE (instance.params().get_info (instance.get(), index, &result)) << index;
        return result;
    }

    FakeHost host;
};

// "é" is 2 bytes and "€" 3: names and paths longer than the host's fields, cut inside a character
// unless the copy takes care.
struct GroupedProbe final : ProbeProcessor
{
    GroupedProbe()
    {
        addParameter (makeParameter ("plain", repeated ("\xc3\xa9", 300)).release());

        auto inner = std::make_unique<juce::AudioProcessorParameterGroup> ("C", repeated ("\xe2\x82\xac", 100), "|");
        inner->addChild (makeParameter ("inC", "In C"));

        auto middle = std::make_unique<juce::AudioProcessorParameterGroup> ("B", "B", "|");
        middle->addChild (makeParameter ("inB", "In B"));
        middle->addChild (std::move (inner));

        auto outer = std::make_unique<juce::AudioProcessorParameterGroup> ("A", "A", "|");
        outer->addChild (makeParameter ("inA", "In A"));
        outer->addChild (std::move (middle));
        addParameterGroup (std::move (outer));
    }
};
} // namespace

TEST_F (ClapOtherProcessorTest, NamesAndModulePathsFitTheHostsFieldsInWholeCharacters)
{
    const auto plugin = wrap (std::make_unique<GroupedProbe>());
    ASSERT_EQ (plugin.params().count (plugin.get()), 4u);

    struct Expected
    {
        const char* identifier;
        std::string name, module;
    };

    // The name field holds 255 bytes and a NUL; the path is cut to 256 bytes. A group directly
    // under the unnamed root never becomes part of a path.
    const Expected expected[] = {
        { "plain", repeated ("\xc3\xa9", 127).toStdString(), "" },
        { "inA", "In A", "" },
        { "inB", "In B", "/B/" },
        { "inC", "In C", "/B/" + repeated ("\xe2\x82\xac", 84).toStdString() },
    };

    for (uint32_t index = 0; index < 4; ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE (e.identifier);
        const auto i = info (plugin, index);

        EXPECT_EQ (i.id, hashOf (e.identifier));
        EXPECT_EQ (i.name, e.name);
        EXPECT_EQ (i.module, e.module);
    }
}

namespace
{
// A processor of the old kind: no parameter objects, only the index-based functions.
struct LegacyProbe final : ProbeProcessor
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    int getNumParameters() override { return 2; }
    const juce::String getParameterName (int index) override { return "Old " + juce::String (index); }
    juce::String getParameterName (int index, int) override { return getParameterName (index); }
    juce::String getParameterID (int index) override { return "old" + juce::String (index); }
    float getParameter (int index) override { return values[static_cast<size_t> (index)]; }
    void setParameter (int index, float value) override { values[static_cast<size_t> (index)] = value; }
    const juce::String getParameterText (int index) override { return "at " + juce::String (values[static_cast<size_t> (index)], 2); }
    float getParameterDefaultValue (int) override { return 0.25f; }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    std::array<float, 2> values { 0.25f, 0.25f };
};
} // namespace

TEST_F (ClapOtherProcessorTest, AProcessorWithoutParameterObjectsIsServedThroughItsIndexFunctions)
{
    auto owned = std::make_unique<LegacyProbe>();
    auto& processor = *owned;
    const auto plugin = wrap (std::move (owned));
    const auto& params = plugin.params();

    ASSERT_EQ (params.count (plugin.get()), 2u);
    const auto second = info (plugin, 1);
    EXPECT_EQ (second.id, hashOf ("old1"));
    EXPECT_STREQ (second.name, "Old 1");
    EXPECT_FLOAT_EQ (static_cast<float> (second.default_value), 0.25f);

    // The old functions have no texts for other values: the current text is shown for any.
    char text[32];
    ASSERT_TRUE (params.value_to_text (plugin.get(), second.id, 0.9, text, sizeof (text)));
    EXPECT_STREQ (text, "at 0.25");

    // Host values reach the processor's own function, limited to the range even where the
    // processor would keep anything, and never when they are no number.
    const auto apply = [&] (double value) {
        EventList in, out;
        const auto event = paramValueEvent (second.id, value);
        in.push (event.header);
        params.flush (plugin.get(), in.input(), out.output());
        EXPECT_EQ (out.size(), 0u);
        return processor.values[1];
    };

    EXPECT_FLOAT_EQ (apply (0.75), 0.75f);
    EXPECT_FLOAT_EQ (apply (1.5), 1.0f);
    EXPECT_FLOAT_EQ (apply (std::numeric_limits<double>::quiet_NaN()), 1.0f);
    EXPECT_FLOAT_EQ (apply (-0.5), 0.0f);
}

namespace
{
struct ModulatedParameter final : juce::AudioParameterFloat, clap_extensions::clap_parameter_capabilities
{
    ModulatedParameter() : juce::AudioParameterFloat (juce::ParameterID { "modulated", 1 }, "Modulated", 0.0f, 1.0f, 0.5f) {}

    bool supportsMonophonicModulation() override { return true; }
    void applyMonophonicModulation (double amount) override { amounts.push_back (amount); }

    std::vector<double> amounts;
};

// A processor with both optional bases, overriding what a product with remote controls and
// parameter indication would.
struct CapableProbe final : ProbeProcessor, clap_extensions::clap_properties, clap_extensions::clap_processor_capabilities
{
    CapableProbe()
    {
        for (const auto* id : { "first", "second", "third" })
            addParameter (makeParameter (id, id).release());

        addParameter (modulated = new ModulatedParameter());
    }

    bool supportsRemoteControls() override { return true; }
    uint32_t remoteControlsPageCount() override { return 1; }
    bool remoteControlsPageFill (uint32_t pageIndex,
                                 juce::String& sectionName,
                                 uint32_t& pageId,
                                 juce::String& pageName,
                                 RemoteControlsPageParameters& parameters) override
    {
        if (pageIndex != 0)
            return false;

        sectionName = "Section";
        pageId = 7;
        pageName = repeated ("\xe2\x82\xac", 100);
        parameters[0] = getParameters()[1];
        parameters[1] = &foreign;
        parameters[2] = getParameters()[0];
        return true;
    }

    bool supportsParamIndication() override { return true; }
    void paramIndicationSetMapping (juce::RangedAudioParameter& parameter,
                                    bool hasMapping,
                                    const juce::Colour* colour,
                                    const juce::String& label,
                                    const juce::String& description) override
    {
        indications.push_back (parameter.getParameterID() + (hasMapping ? " mapped" : " unmapped") + " label '" + label
                               + "' description '" + description + "' colour "
                               + (colour != nullptr ? colour->toDisplayString (true) : juce::String ("none")));
    }
    void paramIndicationSetAutomation (juce::RangedAudioParameter& parameter, uint32_t state, const juce::Colour* colour) override
    {
        indications.push_back (parameter.getParameterID() + " automation " + juce::String (state) + " colour "
                               + (colour != nullptr ? colour->toDisplayString (true) : juce::String ("none")));
    }

    bool supportsPresetLoad() override { return true; }
    bool presetLoadFromLocation (uint32_t, const char* location, const char*) override
    {
        return location != nullptr && juce::String (location) == "good";
    }

    ModulatedParameter* modulated = nullptr;
    juce::AudioParameterFloat foreign { juce::ParameterID { "foreign", 1 }, "Foreign", 0.0f, 1.0f, 0.5f };
    std::vector<juce::String> indications;
};
} // namespace

TEST_F (ClapOtherProcessorTest, CapabilitiesAProcessorAddsReachTheHost)
{
    host.offer (CLAP_EXT_REMOTE_CONTROLS, &host.remoteControls);
    host.offer (CLAP_EXT_PRESET_LOAD, &host.presetLoad);

    auto owned = std::make_unique<CapableProbe>();
    auto& processor = *owned;
    const auto plugin = wrap (std::move (owned));

    EXPECT_FALSE (processor.built_for_clap) << "made by the test, not by the factory";

    for (const char* id : { CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT, CLAP_EXT_PARAM_INDICATION,
                            CLAP_EXT_PARAM_INDICATION_COMPAT, CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT })
        EXPECT_NE (plugin.extension<void> (id), nullptr) << id;

    EXPECT_EQ (plugin.extension<void> (CLAP_EXT_VOICE_INFO), nullptr);

    // A remote-controls page: names cut to their fields, a slot whose parameter the processor does
    // not list and every empty slot control nothing.
    const auto& remote = *plugin.extension<clap_plugin_remote_controls> (CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_EQ (remote.count (plugin.get()), 1u);
    clap_remote_controls_page page {};
    page.is_for_preset = true;
    ASSERT_TRUE (remote.get (plugin.get(), 0, &page));
    EXPECT_STREQ (page.section_name, "Section");
    EXPECT_EQ (page.page_name, repeated ("\xe2\x82\xac", 85).toStdString());
    EXPECT_EQ (page.page_id, 7u);
    EXPECT_FALSE (page.is_for_preset);
    const clap_id expectedIds[] = { hashOf ("second"), CLAP_INVALID_ID, hashOf ("first"), CLAP_INVALID_ID,
                                    CLAP_INVALID_ID,   CLAP_INVALID_ID, CLAP_INVALID_ID,  CLAP_INVALID_ID };

    for (size_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ (page.param_ids[slot], expectedIds[slot]) << slot;

    // Parameter indication: without a label there is no description either, and a text that is
    // not UTF-8 counts as none.
    const auto& indication = *plugin.extension<clap_plugin_param_indication> (CLAP_EXT_PARAM_INDICATION);
    const clap_color colour { 0x80, 0x01, 0x02, 0x03 };
    indication.set_mapping (plugin.get(), hashOf ("first"), true, &colour, nullptr, "ignored");
    indication.set_mapping (plugin.get(), hashOf ("second"), false, nullptr, "Label", nullptr);
    indication.set_mapping (plugin.get(), hashOf ("third"), true, nullptr, "\xe2\x82", "\xff");
    indication.set_automation (plugin.get(), hashOf ("third"), CLAP_PARAM_INDICATION_AUTOMATION_RECORDING, nullptr);
    EXPECT_EQ (processor.indications,
               (std::vector<juce::String> { "first mapped label '' description '' colour 80010203",
                                            "second unmapped label 'Label' description '' colour none",
                                            "third mapped label '' description '' colour none",
                                            "third automation 3 colour none" }));

    // A preset the processor loads is reported to the host; one it refuses is not.
    const auto& presets = *plugin.extension<clap_plugin_preset_load> (CLAP_EXT_PRESET_LOAD);
    EXPECT_TRUE (presets.from_location (plugin.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, "good", nullptr));
    EXPECT_FALSE (presets.from_location (plugin.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, "bad", nullptr));

    // Modulation reaches a parameter that takes it, monophonic only as it says.
    const auto modulatedInfo = info (plugin, 3);
    EXPECT_EQ (modulatedInfo.flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE);

    EventList in, out;
    clap_event_param_mod modulation {};
    modulation.header = { sizeof (modulation), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 };
    modulation.param_id = modulatedInfo.id;
    modulation.note_id = -1;
    modulation.amount = 0.3;
    in.push (modulation.header);
    modulation.note_id = 5;
    in.push (modulation.header);
    plugin.params().flush (plugin.get(), in.input(), out.output());
    EXPECT_EQ (processor.modulated->amounts, std::vector<double> { 0.3 });

    // The hooks the processor calls reach the wrapper and, on its main thread, the host.
    ASSERT_NE (processor.findParamVariant (hashOf ("third")), nullptr);
    EXPECT_EQ (processor.findParamVariant (hashOf ("third"))->processorParam, processor.getParameters()[2]);
    EXPECT_EQ (processor.findParamVariant (12345), nullptr);
    processor.applyHostParamValue (paramValueEvent (hashOf ("third"), 0.25));
    EXPECT_FLOAT_EQ (processor.getParameters()[2]->getValue(), 0.25f);
    EXPECT_EQ (processor.getHostExtension (CLAP_EXT_PARAMS), &host.params);

    std::thread other ([&processor] { processor.notifyRemoteControlsChanged(); });
    other.join();
    processor.suggestRemoteControlsPage (3);
    processor.reportPresetLoadError (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "key", 2, "gone");
    plugin->on_main_thread (plugin.get());

    EXPECT_EQ (host.calls(), (Calls { "preset_load.loaded 0 good (null)", "remote_controls.suggest_page 3",
                                      "preset_load.on_error 1 (null) key 2 gone", "remote_controls.changed" }));

    // The host's activity, for the processor to read on any thread.
    ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 32, 64));
    EXPECT_TRUE (processor.host_active);
    host.pretend (FakeHost::Role::audio);
    EXPECT_TRUE (plugin->start_processing (plugin.get()));
    EXPECT_TRUE (processor.host_processing);
    plugin->stop_processing (plugin.get());
    host.stopPretending();
    plugin->deactivate (plugin.get());
    EXPECT_FALSE (processor.host_processing);
    EXPECT_FALSE (processor.host_active);
    EXPECT_EQ (host.messages(), std::vector<std::string> {});
}

namespace
{
// Reports to its listeners and reads its play head while it is being destroyed, as a processor
// may; by then the wrapper's tables are gone.
struct DyingProbe final : ProbeProcessor
{
    DyingProbe() { addParameter (makeParameter ("level", "Level").release()); }

    ~DyingProbe() override
    {
        playHeadWhileDying = getPlayHead();
        getParameters()[0]->beginChangeGesture();
        getParameters()[0]->setValueNotifyingHost (0.9f);
        getParameters()[0]->endChangeGesture();
        updateHostDisplay();
    }

    inline static juce::AudioPlayHead* playHeadWhileDying = nullptr;
};
} // namespace

TEST_F (ClapOtherProcessorTest, TheWrapperLetsGoOfTheProcessorBeforeDeletingIt)
{
    auto plugin = wrap (std::make_unique<DyingProbe>());
    auto& processor = wrapperOf (plugin.get()).getProcessor();
    EXPECT_EQ (processor.getPlayHead(), &wrapperOf (plugin.get()));

    DyingProbe::playHeadWhileDying = &wrapperOf (plugin.get());
    host.clearCalls();
    plugin.destroy();

    EXPECT_EQ (DyingProbe::playHeadWhileDying, nullptr);
    EXPECT_TRUE (host.calls().empty()) << "the dying processor's reports reached the host";
}

TEST_F (ClapOtherProcessorTest, ProcessorReportsBecomeHostRequestsOnTheMainThreadInOrder)
{
    host.offer (CLAP_EXT_LATENCY, &host.latency);
    host.offer (CLAP_EXT_STATE, &host.state);
    auto plugin = wrap (std::make_unique<ProbeProcessor>());
    auto& processor = wrapperOf (plugin.get()).getProcessor();
    const auto everything = juce::AudioProcessorListener::ChangeDetails {}
                                .withLatencyChanged (true)
                                .withProgramChanged (true)
                                .withNonParameterStateChanged (true)
                                .withParameterInfoChanged (true);

    // From another thread: queued, and the host asked for a main-thread callback.
    std::thread audio ([&] { processor.updateHostDisplay (everything); });
    audio.join();
    EXPECT_TRUE (host.calls().empty());
    EXPECT_EQ (host.callbackRequests(), 4);

    plugin->on_main_thread (plugin.get());
    EXPECT_EQ (host.calls(), (Calls { "request_restart", "rescan 1", "mark_dirty", "rescan 7" }));

    // The new latency is announced in the first activation after the restart, and only there.
    host.clearCalls();

    for (int activation = 0; activation < 2; ++activation)
    {
        ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 16, 16));
        plugin->deactivate (plugin.get());
    }

    EXPECT_EQ (host.calls(), Calls { "latency.changed" });

    // Reports still queued when the plug-in is destroyed leave the host alone.
    host.clearCalls();
    std::thread late ([&] { processor.updateHostDisplay (everything); });
    late.join();
    plugin.destroy();
    EXPECT_TRUE (host.calls().empty());
    EXPECT_TRUE (host.logged().empty());
}

// A restart for a latency change whose activation is refused still owes the host the news: the
// activation that takes place tells it.
TEST_F (ClapOtherProcessorTest, ARefusedActivationLeavesTheLatencyChangeForTheNextOne)
{
    struct FailingOnce final : ProbeProcessor
    {
        void prepareToPlay (double, int) override
        {
            if (std::exchange (fail, false))
                throw std::bad_alloc();
        }

        bool fail = true;
    };

    host.offer (CLAP_EXT_LATENCY, &host.latency);
    auto plugin = wrap (std::make_unique<FailingOnce>());
    wrapperOf (plugin.get()).getProcessor().updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withLatencyChanged (true));
    EXPECT_EQ (host.calls(), Calls { "request_restart" });
    host.clearCalls();

    EXPECT_FALSE (plugin->activate (plugin.get(), 48000.0, 16, 16));
    EXPECT_TRUE (host.calls().empty());

    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 16, 16));
    plugin->deactivate (plugin.get());
    EXPECT_EQ (host.calls(), Calls { "latency.changed" });
    EXPECT_EQ (host.messages(), std::vector<std::string> { "Plugin's function clap_plugin.activate() threw an exception: std::bad_alloc" });
}
