// The smaller bridges between the host and the processor: the state block through the host's
// streams, latency and tail, offline rendering, and the host's track name and colour.

#include "clap/ClapProcessorWrapper.h"

#include "processor/WellFormedUtf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// A state stream longer than this is not a state of ours (a few kilobytes), but a host stream that
// does not end: it is refused before it exhausts the memory.
constexpr size_t maximumStateBytes = 16u << 20;
constexpr size_t stateChunkBytes = 4096;
} // namespace

bool ClapProcessorWrapper::stateSave (const clap_ostream* stream)
{
    const juce::ScopedLock lock (stateLock);
    stateBuffer.reset();
    processor->getStateInformation (stateBuffer);

    const auto* bytes = static_cast<const char*> (stateBuffer.getData());
    const auto size = stateBuffer.getSize();
    size_t written = 0;

    // The block goes out exactly as the processor wrote it, however little the stream takes a time.
    while (written < size)
    {
        const auto result = stream->write (stream, bytes + written, size - written);

        // An error, or a stream that takes nothing and so would never finish.
        if (result <= 0)
            return false;

        written += std::min (static_cast<size_t> (result), size - written);
    }

    return true;
}

bool ClapProcessorWrapper::stateLoad (const clap_istream* stream)
{
    // Made before the processor can take the block: once it has, the host must hear of it, and
    // asking must not fail for want of memory.
    auto rescan = paramsRescanTask (CLAP_PARAM_RESCAN_VALUES);
    auto result = StateBlockLoader::Result::refused;

    {
        const juce::ScopedLock lock (stateLock);
        // While the count is odd, changes waiting for the host stay where they are; those queued
        // from here on are made beside or after this load and still reach the host, those made
        // beside it with the value it leaves them.
        const auto began = ++stateLoadSteps;
        const juce::ScopeGuard ended { [this] { ++stateLoadSteps; } };
        std::vector<char> block;

        // The processor sees the block only once the stream has ended well, and then alone decides.
        if (readStateStream (stream, block))
            result = handStateBlockToProcessor (block);

        // Values may have moved: what was queued before this load is outdated, and the host reads
        // them all again.
        if (result != StateBlockLoader::Result::refused)
            lastLoadBegan = began;
    }

    // A flush or process call that found the queue held by this load sent nothing of it: the host
    // is asked again, or what waits there would wait for the next edit. The drain marks itself
    // before it looks at the count again, so either it saw the load end or this sees the mark.
    if (drainHeldByStateLoad.exchange (false) && pendingParamEvents.fifo.getNumReady() > 0)
        requestParamsFlush();

    if (result == StateBlockLoader::Result::refused)
        return false;

    // The host hears of it once the load is over and its lock released; also of a load that
    // failed having moved values.
    runOnMainThread (std::move (rescan));
    return result == StateBlockLoader::Result::loaded;
}

bool ClapProcessorWrapper::readStateStream (const clap_istream* stream, std::vector<char>& block)
{
    // Into a vector, which grows by a new allocation: a memory stream over a memory block trims
    // the block in its destructor, where running out of memory ends the host, and a memory block
    // that fails to grow loses (and leaks) what it held.
    try
    {
        std::array<char, stateChunkBytes> chunk;

        for (;;)
        {
            const auto result = stream->read (stream, chunk.data(), chunk.size());

            if (result < 0)
                return false;

            if (result == 0)
                break;

            const auto count = std::min (static_cast<size_t> (result), chunk.size());

            if (block.size() + count > maximumStateBytes)
            {
                log (CLAP_LOG_HOST_MISBEHAVING,
                     "clap_plugin_state.load(): the host's stream goes on beyond 16 MiB; the state was not loaded");
                return false;
            }

            block.insert (block.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t> (count));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    return ! block.empty();
}

StateBlockLoader::Result ClapProcessorWrapper::handStateBlockToProcessor (const std::vector<char>& block)
{
    // The values a load sets are the host's own: the host reads them in the rescan and must not
    // take them for edits (a host writing automation would record the load).
    const ApplyingThread::Scope loading (loadingHostState);
    const auto size = static_cast<int> (block.size());

    if (auto* loader = dynamic_cast<StateBlockLoader*> (processor.get()))
        return loader->loadStateBlock (block.data(), size);

    // A processor that cannot tell is taken at its word that it loaded the block.
    processor->setStateInformation (block.data(), size);
    return StateBlockLoader::Result::loaded;
}

uint32_t ClapProcessorWrapper::latencyGet()
{
    return static_cast<uint32_t> (std::max (0, processor->getLatencySamples()));
}

uint32_t ClapProcessorWrapper::tailGet()
{
    if (! isActive())
        return 0;

    const auto samples = processor->getTailLengthSeconds() * getActiveSampleRate() + 1.5e-8;

    // A tail that is no number or none at all is none; one beyond what the host can hear of, endless.
    if (! (samples > 0.0))
        return 0;

    return samples < 4294967295.0 ? static_cast<uint32_t> (std::round (samples)) : UINT32_MAX;
}

bool ClapProcessorWrapper::renderSetMode (clap_plugin_render_mode mode)
{
    processor->setNonRealtime (mode != CLAP_RENDER_REALTIME);
    return true;
}

void ClapProcessorWrapper::trackInfoChanged()
{
    const auto& host = getHostProxy();
    const auto* trackInfo = host.usableTrackInfo();

    if (trackInfo == nullptr)
        return;

    clap_track_info info {};
    host.ensureMainThread ("track_info.get");

    if (! trackInfo->get (host.host(), &info))
        return;

    // In this framework an empty name and a transparent colour stand for "not known".
    juce::AudioProcessor::TrackProperties properties;

    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0)
    {
        // The host need not terminate a name that fills its field; a name that is not UTF-8 is none.
        const auto length = strnlen (info.name, sizeof (info.name));
        const auto* text = reinterpret_cast<const uint8_t*> (info.name);

        if (isWellFormedUtf8 (text, length))
            properties.name = juce::String::fromUTF8 (info.name, static_cast<int> (length));
    }

    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_COLOR) != 0)
        properties.colour = juce::Colour (info.color.red, info.color.green, info.color.blue, info.color.alpha);

    processor->updateTrackProperties (properties);
}
