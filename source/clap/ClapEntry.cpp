// What a CLAP host finds in the library: the exported entry, the plug-in factory behind it and the
// one plug-in's descriptor, and the creation of an instance.

#include "clap/ClapProcessorWrapper.h"

#include <cstring>
#include <exception>
#include <iostream>

namespace
{
constexpr const char* features[] = { "audio-effect", nullptr };

// Says on the error stream why no instance was made. Never throws: nothing may unwind into the host.
void reportCreationFailure (const char* reason) noexcept
{
    try
    {
        std::cerr << "Soothgage could not be created: " << reason << std::endl;
    }
    catch (...)
    {
    }
}

// Tells a processor built inside it that it is being built for this host, and forgets the host
// again however the build ends.
class BuildingForClap
{
public:
    explicit BuildingForClap (const clap_host* host) noexcept
    {
        using Properties = clap_extensions::clap_properties;
        Properties::clap_version_major = CLAP_VERSION_MAJOR;
        Properties::building_clap = true;
        Properties::clap_version_minor = CLAP_VERSION_MINOR;
        clap_extensions::clap_processor_capabilities::clapHostStatic = host;
        Properties::clap_version_revision = CLAP_VERSION_REVISION;
    }

    ~BuildingForClap()
    {
        clap_extensions::clap_properties::building_clap = false;
        clap_extensions::clap_processor_capabilities::clapHostStatic = nullptr;
    }

    BuildingForClap (const BuildingForClap&) = delete;
    BuildingForClap& operator= (const BuildingForClap&) = delete;
};
} // namespace

const clap_plugin_descriptor ClapProcessorWrapper::desc = {
    CLAP_VERSION_INIT,
    "com.marrowfen.soothgage",
    "Soothgage",
    "Marrowfen",
    "",
    "",
    "",
    "1.0.0",
    "Soothgage",
    features,
};

namespace ClapAdapter
{
bool CLAP_ABI clap_init (const char*)
{
    return true;
}

void CLAP_ABI clap_deinit() {}

uint32_t CLAP_ABI clap_get_plugin_count (const clap_plugin_factory*)
{
    return 1;
}

const clap_plugin_descriptor* CLAP_ABI clap_get_plugin_descriptor (const clap_plugin_factory*, uint32_t)
{
    return &ClapProcessorWrapper::desc;
}

const clap_plugin* CLAP_ABI clap_create_plugin (const clap_plugin_factory*, const clap_host* host, const char* pluginId) noexcept
{
    if (host == nullptr)
    {
        reportCreationFailure ("the host record is null");
        return nullptr;
    }

    try
    {
        // The framework stays up while the processor and its wrapper are built, and past a refusal.
        const juce::ScopedJuceInitialiser_GUI framework;

        if (pluginId == nullptr || std::strcmp (pluginId, ClapProcessorWrapper::desc.id) != 0)
        {
            std::cout << "Warning: CLAP asked for plugin_id '" << (pluginId != nullptr ? pluginId : "")
                      << "' and the plug-in ID is '" << ClapProcessorWrapper::desc.id << "'" << std::endl;
            return nullptr;
        }

        std::unique_ptr<juce::AudioProcessor> processor;

        {
            const BuildingForClap building (host);
            processor.reset (createPluginFilter());
        }

        if (processor == nullptr)
        {
            reportCreationFailure ("the processor could not be made");
            return nullptr;
        }

        // From here the wrapper owns the processor; the host frees both through the record's destroy.
        auto* wrapper = new ClapProcessorWrapper (host, std::move (processor));
        return wrapper->clapPlugin();
    }
    catch (const std::exception& failure)
    {
        reportCreationFailure (failure.what());
    }
    catch (...)
    {
        reportCreationFailure ("an unknown failure");
    }

    return nullptr;
}

const clap_plugin_factory plugin_factory = { clap_get_plugin_count, clap_get_plugin_descriptor, clap_create_plugin };

const void* CLAP_ABI clap_get_factory (const char* factoryId)
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &plugin_factory : nullptr;
}
} // namespace ClapAdapter

const clap_plugin_entry clap_entry = {
    CLAP_VERSION_INIT,
    ClapAdapter::clap_init,
    ClapAdapter::clap_deinit,
    ClapAdapter::clap_get_factory,
};
