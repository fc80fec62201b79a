/*
 * Opens a CLAP entry, either from a shared library through dlopen and dlsym or from an entry
 * linked into the test program, then runs its init and takes the plug-in factory. Each failing
 * step undoes the steps before it (deinit, dlclose) before it throws, because a throwing
 * constructor runs no destructor. ClapInstance wraps a created plugin record: its accessors look
 * up extension tables and throw when one is absent, and its helpers save and load state through
 * memory streams, flush parameter events, and fire the host's registered timers.
 */
#include "ClapModule.h"

#include <dlfcn.h>

#include <chrono>
#include <stdexcept>
#include <thread>

ClapModule::ClapModule (const std::string& path)
{
    // RTLD_NOW resolves every symbol at open, so a missing symbol fails here; RTLD_LOCAL keeps the
    // library's symbols out of the global namespace.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot open ") + path + ": " + dlerror());

    entryRecord = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));

    if (entryRecord == nullptr)
    {
        // The library was opened but will not be owned by a constructed object, so it is closed
        // before throwing.
        dlclose (library);
        throw std::runtime_error (path + " exports no clap_entry");
    }

    start (path);
}

ClapModule::ClapModule (const clap_plugin_entry& linkedEntry, const std::string& path) : entryRecord (&linkedEntry)
{
    start (path);
}

void ClapModule::start (const std::string& path)
{
    // The entry's init gets the path it was loaded from.
    if (! entryRecord->init (path.c_str()))
    {
        if (library != nullptr)
            dlclose (library);

        throw std::runtime_error ("clap_entry.init failed for " + path);
    }

    factoryRecord = static_cast<const clap_plugin_factory*> (entryRecord->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factoryRecord == nullptr)
    {
        // Init succeeded, so it is paired with deinit before the throw.
        entryRecord->deinit();

        if (library != nullptr)
            dlclose (library);

        throw std::runtime_error (path + " has no plug-in factory");
    }
}

ClapModule::~ClapModule()
{
    // Deinit runs before dlclose, while the entry's code is still mapped.
    entryRecord->deinit();

    if (library != nullptr)
        dlclose (library);
}

const clap_plugin* ClapModule::create (const FakeHost& host, const char* pluginId) const
{
    // May return null for an unknown id, which callers check.
    return factoryRecord->create_plugin (factoryRecord, host.record(), pluginId);
}

// --- ClapInstance -------------------------------------------------------------------------------

template <typename Table>
const Table& ClapInstance::required (const char* id) const
{
    const auto* table = extension<Table> (id);

    // The message names the missing extension id.
    if (table == nullptr)
        throw std::runtime_error (std::string ("the plug-in does not offer ") + id);

    return *table;
}

const clap_plugin_params& ClapInstance::params() const
{
    return required<clap_plugin_params> (CLAP_EXT_PARAMS);
}

const clap_plugin_timer_support& ClapInstance::timerSupport() const
{
    return required<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
}

const clap_plugin_posix_fd_support& ClapInstance::posixFdSupport() const
{
    return required<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);
}

const clap_plugin_gui& ClapInstance::gui() const
{
    return required<clap_plugin_gui> (CLAP_EXT_GUI);
}

const clap_plugin_state& ClapInstance::state() const
{
    return required<clap_plugin_state> (CLAP_EXT_STATE);
}

std::vector<uint8_t> ClapInstance::saveState() const
{
    MemoryStream stream;

    // Saves into memory; a refusal becomes an exception rather than an empty block.
    if (! state().save (record, stream.output()))
        throw std::runtime_error ("the plug-in refused to save its state");

    return stream.content();
}

bool ClapInstance::loadState (const std::vector<uint8_t>& block) const
{
    MemoryStream stream (block);
    // Returns the plug-in's own answer rather than throwing.
    return state().load (record, stream.input());
}

EventList ClapInstance::flush (const std::vector<clap_event_param_value>& events) const
{
    EventList in, out;

    for (const auto& event : events)
        in.push (event.header);

    // Input events go in, and whatever the plug-in emits is collected and returned.
    params().flush (record, in.input(), out.output());
    return out;
}

void ClapInstance::fireTimers (const FakeHost& host) const
{
    const auto& timers = timerSupport();

    // Fires each registered timer once per call, whatever its period.
    for (const auto& [id, period] : host.timers())
        timers.on_timer (record, id);
}

bool ClapInstance::fireTimersUntil (const FakeHost& host, const std::function<bool()>& condition) const
{
    // Gives up after 10 seconds and returns false. The condition is checked after every round of
    // firing, and there is a 2 ms pause between rounds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (std::chrono::steady_clock::now() < end)
    {
        fireTimers (host);

        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return false;
}

void ClapInstance::destroy() noexcept
{
    // The null check makes a second destroy, or a destroy after a failed create, do nothing.
    if (record != nullptr)
        record->destroy (record);

    record = nullptr;
}
