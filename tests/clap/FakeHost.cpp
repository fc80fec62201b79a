/*
 * Carries out the fake host's side of the CLAP calls. Each static callback gets its FakeHost back
 * from the record's host_data, then counts the call, writes a line to the journal, or answers from
 * what the test has set. The log, the journal, the live timers and the live descriptors share one
 * mutex, so a plug-in may call from any thread while the test reads copies of them. EventList and
 * MemoryStream wrap byte vectors as event lists and state streams, with their ctx pointing back at
 * themselves.
 */
#include "FakeHost.h"

#include "support/FailingAllocation.h"

#include <algorithm>
#include <cstring>

// host_data is this, which is how from() finds the object in every callback, so the object must
// stay where it was built while the plug-in holds the record.
FakeHost::FakeHost()
    : host { CLAP_VERSION_INIT, this,           "Fake host",    "Soothgage tests", "",
             "1.0",             getExtension, requestRestart, requestProcess,    requestCallback }
{
    // Only log and thread check are offered from the start. A test adds the rest with offer() or
    // offerEventLoop(), or drops everything with withdrawAll().
    offer (CLAP_EXT_LOG, &log);
    offer (CLAP_EXT_THREAD_CHECK, &threadCheck);
}

void FakeHost::offer (const std::string& id, const void* extension)
{
    // Only the pointer is kept, so the record must outlive every lookup. Offering under the same
    // id again replaces it, and a null pointer reads back the same as nothing offered.
    offered[id] = extension;
}

void FakeHost::withdraw (const std::string& id)
{
    offered.erase (id);
}

void FakeHost::withdrawAll()
{
    offered.clear();
}

const void* FakeHost::getExtension (const clap_host* record, const char* id)
{
    auto& self = from (record);
    // Counted before the lookup, so a query for an id never offered counts too.
    ++self.queries;
    const auto found = self.offered.find (id);
    return found != self.offered.end() ? found->second : nullptr;
}

void FakeHost::requestCallback (const clap_host* record)
{
    auto& self = from (record);
    // Counted first, so onRequestCallback already sees this request in callbackRequests().
    ++self.requests;

    if (self.onRequestCallback)
        self.onRequestCallback();
}

void FakeHost::logMessage (const clap_host* record, clap_log_severity severity, const char* message)
{
    // The Exempt object lives until the function returns, so it covers the copy of the message
    // pushed below.
    const FailingAllocation::Exempt hostsOwnMemory;
    auto& self = from (record);
    const std::lock_guard<std::mutex> lock (self.logLock);
    // The text is copied into a std::string, so the plug-in may reuse its buffer once the call
    // returns.
    self.entries.push_back ({ severity, message });
}

std::vector<FakeHost::LogEntry> FakeHost::logged() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    // Returns a copy taken under the lock, so the test can read it while the plug-in keeps
    // logging.
    return entries;
}

std::vector<std::string> FakeHost::messages() const
{
    std::vector<std::string> result;

    // Goes through logged(), so the lock is taken once and the loop runs over a copy.
    for (const auto& entry : logged())
        result.push_back (entry.message);

    return result;
}

void FakeHost::clearLog()
{
    const std::lock_guard<std::mutex> lock (logLock);
    entries.clear();
}

// Journal lines that are written with the lock free go through here. Callers must not already hold
// logLock, because the mutex is not recursive.
void FakeHost::note (std::string call)
{
    const FailingAllocation::Exempt hostsOwnMemory;
    const std::lock_guard<std::mutex> lock (logLock);
    journal.push_back (std::move (call));
}

std::vector<std::string> FakeHost::calls() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    return journal;
}

void FakeHost::clearCalls()
{
    const std::lock_guard<std::mutex> lock (logLock);
    journal.clear();
}

int FakeHost::countCalls (const std::string& prefix) const
{
    const auto all = calls();
    // This is a prefix match: "register_timer" counts "register_timer 16", and an empty prefix
    // counts every call.
    return static_cast<int> (std::count_if (all.begin(), all.end(), [&prefix] (const std::string& call) {
        return call.compare (0, prefix.size(), prefix) == 0;
    }));
}

std::map<clap_id, uint32_t> FakeHost::timers() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    return liveTimers;
}

std::map<int, clap_posix_fd_flags> FakeHost::fds() const
{
    const std::lock_guard<std::mutex> lock (logLock);
    return liveFds;
}

bool FakeHost::registerTimer (const clap_host* record, uint32_t periodMs, clap_id* id)
{
    auto& self = from (record);
    const std::lock_guard<std::mutex> lock (self.logLock);
    // Writes the journal directly instead of through note(), because note() would lock logLock
    // again while it is held here.
    self.journal.push_back ("register_timer " + std::to_string (periodMs));

    // A refusal is still journalled above, but it leaves nextTimerId and liveTimers untouched.
    if (self.refuseTimers)
    {
        *id = 0;
        return false;
    }

    *id = self.nextTimerId++;
    self.liveTimers[*id] = periodMs;
    return true;
}

void FakeHost::numberTimersFrom (clap_id first)
{
    const std::lock_guard<std::mutex> lock (logLock);
    nextTimerId = first;
}

bool FakeHost::unregisterTimer (const clap_host* record, clap_id id)
{
    auto& self = from (record);
    const std::lock_guard<std::mutex> lock (self.logLock);
    self.journal.push_back ("unregister_timer " + std::to_string (id));
    // Returns false for an id that is not live, such as one already unregistered. The call is
    // journalled either way.
    return self.liveTimers.erase (id) != 0;
}

bool FakeHost::registerFd (const clap_host* record, int fd, clap_posix_fd_flags flags)
{
    auto& self = from (record);
    const std::lock_guard<std::mutex> lock (self.logLock);
    self.journal.push_back ("register_fd " + std::to_string (fd) + " " + std::to_string (flags));
    // emplace leaves an existing entry alone, so registering a descriptor twice answers false and
    // keeps its first flags.
    return self.liveFds.emplace (fd, flags).second;
}

bool FakeHost::modifyFd (const clap_host* record, int fd, clap_posix_fd_flags flags)
{
    auto& self = from (record);
    const std::lock_guard<std::mutex> lock (self.logLock);
    self.journal.push_back ("modify_fd " + std::to_string (fd) + " " + std::to_string (flags));
    const auto found = self.liveFds.find (fd);

    // Modifying a descriptor that was never registered answers false and changes nothing.
    if (found == self.liveFds.end())
        return false;

    found->second = flags;
    return true;
}

bool FakeHost::unregisterFd (const clap_host* record, int fd)
{
    auto& self = from (record);
    const std::lock_guard<std::mutex> lock (self.logLock);
    self.journal.push_back ("unregister_fd " + std::to_string (fd));
    return self.liveFds.erase (fd) != 0;
}

void FakeHost::rescanParams (const clap_host* record, clap_param_rescan_flags flags)
{
    // The Exempt object also spans onRescan, so allocations made there are covered as well.
    const FailingAllocation::Exempt hostsOwnMemory;
    auto& self = from (record);
    self.note ("rescan " + std::to_string (flags));

    // Runs after the line is journalled, so onRescan already finds it in calls().
    if (self.onRescan)
        self.onRescan (flags);
}

void FakeHost::clearParam (const clap_host* record, clap_id id, clap_param_clear_flags flags)
{
    from (record).note ("clear " + std::to_string (id) + " " + std::to_string (flags));
}

bool FakeHost::getTrackInfo (const clap_host* record, clap_track_info* info)
{
    auto& self = from (record);
    self.note ("track_info.get");

    // With no answer set, info is left untouched.
    if (! self.trackInfoAnswer.has_value())
        return false;

    *info = *self.trackInfoAnswer;
    return true;
}

bool FakeHost::requestResize (const clap_host* record, uint32_t width, uint32_t height)
{
    auto& self = from (record);
    self.note ("request_resize " + std::to_string (width) + " " + std::to_string (height));

    // The size is then accepted whatever onRequestResize did.
    if (self.onRequestResize)
        self.onRequestResize (width, height);

    return true;
}

namespace
{
// Formats a target as "<kind> <id>", or as "(null)" when the plug-in passes none.
std::string targetText (const clap_context_menu_target* target)
{
    return target != nullptr ? std::to_string (target->kind) + " " + std::to_string (target->id) : "(null)";
}
} // namespace

bool FakeHost::populateMenu (const clap_host* record,
                             const clap_context_menu_target* target,
                             const clap_context_menu_builder* builder)
{
    auto& self = from (record);
    self.note ("context_menu.populate " + targetText (target));

    // Items the builder does not support are skipped before any record is made for them.
    for (const auto& item : self.menuItems)
    {
        if (! builder->supports (builder, item.kind))
            continue;

        // Each record points at the item's own string and lives only until this iteration ends, so
        // the builder has to take what it needs inside add_item.
        const auto label = item.label.c_str();
        const clap_context_menu_entry entry { label, item.enabled, item.action };
        const clap_context_menu_check_entry checkEntry { label, item.enabled, item.checked, item.action };
        const clap_context_menu_submenu submenu { label, item.enabled };
        const clap_context_menu_item_title title { label, item.enabled };
        const void* data = nullptr;

        // Kinds without a record of their own, such as end of submenu or separator, fall to the
        // default and are added with null data.
        switch (item.kind)
        {
            case CLAP_CONTEXT_MENU_ITEM_ENTRY: data = &entry; break;
            case CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY: data = &checkEntry; break;
            case CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU: data = &submenu; break;
            case CLAP_CONTEXT_MENU_ITEM_TITLE: data = &title; break;
            default: break;
        }

        // nullRecord sends a null pointer even for kinds that have a record, to see how the
        // builder takes one.
        builder->add_item (builder, item.kind, item.nullRecord ? nullptr : data);
    }

    return true;
}

bool FakeHost::performMenu (const clap_host* record, const clap_context_menu_target* target, clap_id action)
{
    from (record).note ("context_menu.perform " + targetText (target) + " " + std::to_string (action));
    return true;
}

bool FakeHost::canPopupMenu (const clap_host* record)
{
    auto& self = from (record);
    self.note ("context_menu.can_popup");
    return self.canPopup;
}

bool FakeHost::popupMenu (const clap_host* record, const clap_context_menu_target* target, int32_t screen, int32_t x, int32_t y)
{
    from (record).note ("context_menu.popup " + targetText (target) + " " + std::to_string (screen) + " "
                        + std::to_string (x) + " " + std::to_string (y));
    return true;
}

void FakeHost::suggestPage (const clap_host* record, clap_id page)
{
    from (record).note ("remote_controls.suggest_page " + std::to_string (page));
}

namespace
{
std::string textOrNull (const char* text)
{
    return text != nullptr ? text : "(null)";
}
} // namespace

void FakeHost::presetError (const clap_host* record,
                            uint32_t kind,
                            const char* location,
                            const char* key,
                            int32_t error,
                            const char* message)
{
    from (record).note ("preset_load.on_error " + std::to_string (kind) + " " + textOrNull (location) + " "
                        + textOrNull (key) + " " + std::to_string (error) + " " + textOrNull (message));
}

void FakeHost::presetLoaded (const clap_host* record, uint32_t kind, const char* location, const char* key)
{
    from (record).note ("preset_load.loaded " + std::to_string (kind) + " " + textOrNull (location) + " " + textOrNull (key));
}

FakeHost::Role FakeHost::roleOfThisThread() const
{
    // A value of -1 means no pretending. Any other value is a Role cast to int, so
    // pretend(Role::audio) stores 1 and every thread is then the audio thread.
    if (pretended >= 0)
        return static_cast<Role> (pretended.load());

    const auto id = std::this_thread::get_id();
    // Until setAudioThread is called, audioThread holds a default id that matches no running
    // thread, so every thread but the main one is other.
    return id == mainThread ? Role::main : id == audioThread.load() ? Role::audio : Role::other;
}

bool FakeHost::isMainThread (const clap_host* record)
{
    return from (record).roleOfThisThread() == Role::main;
}

bool FakeHost::isAudioThread (const clap_host* record)
{
    return from (record).roleOfThisThread() == Role::audio;
}

// --- EventList ----------------------------------------------------------------------------------

EventList::EventList() : in { this, sizeOf, get }, out { this, tryPush } {}

void EventList::push (const clap_event_header& event)
{
    // The whole event is copied as header.size bytes, so events larger than the header, such as
    // parameter values, keep their payload.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&event);
    events.emplace_back (bytes, bytes + event.size);
}

const clap_event_header& EventList::operator[] (size_t index) const
{
    // at() throws on an index past the end instead of reading out of range.
    return *reinterpret_cast<const clap_event_header*> (events.at (index).data());
}

uint32_t EventList::sizeOf (const clap_input_events* list)
{
    return static_cast<uint32_t> (static_cast<const EventList*> (list->ctx)->events.size());
}

const clap_event_header* EventList::get (const clap_input_events* list, uint32_t index)
{
    const auto& self = *static_cast<const EventList*> (list->ctx);
    // An index past the end gives null to the plug-in instead of throwing.
    return index < self.events.size() ? &self[index] : nullptr;
}

bool EventList::tryPush (const clap_output_events* list, const clap_event_header* event)
{
    // Every event is accepted; the output list never refuses a push.
    static_cast<EventList*> (list->ctx)->push (*event);
    return true;
}

// --- MemoryStream -------------------------------------------------------------------------------

MemoryStream::MemoryStream (std::vector<uint8_t> content)
    : bytes (std::move (content)), in { this, read }, out { this, write }
{
}

int64_t MemoryStream::read (const clap_istream* stream, void* buffer, uint64_t size)
{
    auto& self = *static_cast<MemoryStream*> (stream->ctx);
    // Reads the amount asked for or the amount left, whichever is less. With ten bytes and
    // position 8, a read of 4 gives 2, and the next read gives 0, the end of the stream.
    const auto count = std::min<size_t> (static_cast<size_t> (size), self.bytes.size() - self.readPosition);
    std::memcpy (buffer, self.bytes.data() + self.readPosition, count);
    self.readPosition += count;
    return static_cast<int64_t> (count);
}

int64_t MemoryStream::write (const clap_ostream* stream, const void* buffer, uint64_t size)
{
    const FailingAllocation::Exempt hostsOwnMemory;
    auto& self = *static_cast<MemoryStream*> (stream->ctx);
    const auto* first = static_cast<const uint8_t*> (buffer);
    // A write always appends at the end, whatever has been read, and reports its full size as
    // written.
    self.bytes.insert (self.bytes.end(), first, first + size);
    return static_cast<int64_t> (size);
}
