#pragma once

#include "FakeHost.h"

#include "clap/ClapExtensions.h"

#include <functional>
#include <string>
#include <vector>

// A CLAP plug-in library as a host meets it: opened from its file with dlopen, its exported
// clap_entry found by name and initialised with the file's path, its factory asked for, and at the
// end deinitialised and closed. Tests that must reach inside the process use the entry linked into
// the test program instead, through the very same calls.
class ClapModule final
{
public:
    // Throws std::runtime_error with the loader's words when the library, its clap_entry or its
    // factory cannot be had, or when the entry's init fails.
    explicit ClapModule (const std::string& path);
    ClapModule (const clap_plugin_entry& linkedEntry, const std::string& path);
    ~ClapModule();

    const clap_plugin_entry& entry() const noexcept { return *entryRecord; }
    const clap_plugin_factory& factory() const noexcept { return *factoryRecord; }

    // The factory's answer for this host and id (null when it refuses).
    const clap_plugin* create (const FakeHost& host, const char* pluginId) const;

private:
    void start (const std::string& path);

    void* library = nullptr;
    const clap_plugin_entry* entryRecord = nullptr;
    const clap_plugin_factory* factoryRecord = nullptr;

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;
};

// One plug-in instance held as a host holds it, through its clap_plugin record. Destroyed through
// the record when it goes, unless the test destroyed it already.
class ClapInstance final
{
public:
    explicit ClapInstance (const clap_plugin* pluginRecord) noexcept : record (pluginRecord) {}
    ClapInstance (ClapInstance&& other) noexcept : record (other.record) { other.record = nullptr; }
    ~ClapInstance() { destroy(); }

    const clap_plugin* get() const noexcept { return record; }
    const clap_plugin* operator->() const noexcept { return record; }
    explicit operator bool() const noexcept { return record != nullptr; }

    // The plug-in's extension table under this id, or null.
    template <typename Table>
    const Table* extension (const char* id) const
    {
        return static_cast<const Table*> (record->get_extension (record, id));
    }

    // The extension tables the tests use most; each throws (failing the test) when not offered.
    const clap_plugin_params& params() const;
    const clap_plugin_timer_support& timerSupport() const;
    const clap_plugin_posix_fd_support& posixFdSupport() const;
    const clap_plugin_gui& gui() const;
    const clap_plugin_state& state() const;

    // The host saves the plug-in's state into memory (throwing when the plug-in refuses), or loads
    // a block from memory, answering as the plug-in does.
    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& block) const;

    // The host's parameter flush: these events in, what the plug-in pushed out.
    EventList flush (const std::vector<clap_event_param_value>& events = {}) const;

    // Calls on_timer for every timer this host holds for the plug-in.
    void fireTimers (const FakeHost& host) const;
    // Fires the timers every few milliseconds, as the host's timer runs the plug-in's message loop,
    // until the condition holds; false when it still does not after ten seconds.
    bool fireTimersUntil (const FakeHost& host, const std::function<bool()>& condition) const;

    void destroy() noexcept;

private:
    template <typename Table>
    const Table& required (const char* id) const;

    const clap_plugin* record;

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;
};
