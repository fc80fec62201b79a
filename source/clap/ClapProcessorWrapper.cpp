// The wrapper's lifecycle: construction and teardown, the host's lifecycle calls, the framework's
// message loop run from the host's timer and file descriptors, and the processor's change reports.

#include "clap/ClapProcessorWrapper.h"

#include "clap/ClapEditorWrapperComponent.h"
#include "dsp/MidiRoom.h"

#include <algorithm>

namespace juce
{
// Dispatches the framework's next pending message, or answers false at once when none is pending
// (with `true`). The framework's own plug-in wrappers pump its Linux event loop with it; it is not
// in its public headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr uint32_t timerPeriodMs = 20;
} // namespace

ClapProcessorWrapper::ClapProcessorWrapper (const clap_host* host, std::unique_ptr<juce::AudioProcessor> processorToWrap)
    : clapbase::Plugin (&desc, host), processor (std::move (processorToWrap))
{
    jassert (processor != nullptr);
    processor->setRateAndBufferSizeDetails (0.0, 0);

    processorProperties = dynamic_cast<clap_extensions::clap_properties*> (processor.get());
    processorCapabilities = dynamic_cast<clap_extensions::clap_processor_capabilities*> (processor.get());

    if (processorCapabilities != nullptr)
        installCapabilityHooks();

    buildParameterTables();

    // Last, so that nothing that may still fail above leaves the processor pointing at a wrapper
    // that never finished.
    attach();
}

ClapProcessorWrapper::~ClapProcessorWrapper()
{
    // A holder still here goes first, while everything its editor and host context refer to lives.
    guiDestroy();

    const auto& host = getHostProxy();

    // Only a timer the host registered for us: with a refused registration the id names no timer
    // of ours, and in a host that numbers timers from 0 it could name another instance's.
    if (const auto* timers = host.usableTimerSupport(); timers != nullptr && hostTimerId != CLAP_INVALID_ID)
    {
        host.ensureMainThread ("timer_support.unregister_timer");
        timers->unregister_timer (host.host(), hostTimerId);
    }

    // No more news of the framework's descriptors before they go back to the host. Removing the
    // listener twice is harmless: detach does it again, for the sake of a failed attach.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    unregisterHostFds();

    // The members go in reverse order of declaration, so the tables the listener callbacks read
    // go before the processor does: nothing it reports while it is being destroyed may reach them.
    detach();
}

void ClapProcessorWrapper::attach()
{
    processor->setPlayHead (this);

    try
    {
        processor->addListener (this);
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }
    catch (...)
    {
        detach();
        throw;
    }
}

void ClapProcessorWrapper::detach() noexcept
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    processor->removeListener (this);
    processor->setPlayHead (nullptr);
}

// --- Lifecycle ----------------------------------------------------------------------------------

bool ClapProcessorWrapper::init()
{
    const auto& host = getHostProxy();

    if (const auto* timers = host.usableTimerSupport())
    {
        host.ensureMainThread ("timer_support.register_timer");

        // A host that refuses the timer may still have written something into the id.
        clap_id id = CLAP_INVALID_ID;

        if (timers->register_timer (host.host(), timerPeriodMs, &id))
            hostTimerId = id;
    }

    auto layout = processor->getBusesLayout();

    for (auto isInput : { true, false })
    {
        auto& buses = isInput ? layout.inputBuses : layout.outputBuses;

        for (int index = 0; index < buses.size(); ++index)
            if (const auto* bus = processor->getBus (isInput, index))
                buses.getReference (index) = bus->getDefaultLayout();
    }

    processor->setBusesLayout (layout);
    return true;
}

bool ClapProcessorWrapper::activate (double sampleRate, uint32_t /*minFrames*/, uint32_t maxFrames)
{
    // What allocates is made aside and swapped in once the processor is prepared too: when memory
    // runs out the activation is refused (the base reports the exception) and the wrapper is as it
    // was, never holding a buffer that was freed.
    const auto scratchSamples = maximumChannels * static_cast<int> (std::min<uint32_t> (maxFrames, scratchFramesPerChannel));
    juce::AudioBuffer<float> newScratch32 (1, scratchSamples);
    juce::AudioBuffer<double> newScratch64;

    if (processor->supportsDoublePrecisionProcessing())
        newScratch64.setSize (1, scratchSamples);

    auto newBlockMidi = DSP::Core::makeMidiRoom (blockMidiBytes);

    // The base refuses a maximum above 2^31 - 1, so it fits.
    const auto maximumBlock = static_cast<int> (maxFrames);
    const auto previousRate = processor->getSampleRate();
    const auto previousBlock = processor->getBlockSize();
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);

    try
    {
        processor->prepareToPlay (sampleRate, maximumBlock);
    }
    catch (...)
    {
        processor->setRateAndBufferSizeDetails (previousRate, previousBlock);
        throw;
    }

    scratch32 = std::move (newScratch32);
    scratch64 = std::move (newScratch64);
    blockMidi.swapWith (newBlockMidi);
    maximumFrames = maxFrames;

    // Only an activation that took place reports the latency change it was restarted for.
    if (latencyChangePending.load())
    {
        const auto& host = getHostProxy();

        if (const auto* latency = host.usableLatency())
        {
            host.ensureMainThread ("latency.changed");
            latency->changed (host.host());
            latencyChangePending = false;
        }
    }

    if (processorProperties != nullptr)
        processorProperties->host_active.exchange (true);

    return true;
}

void ClapProcessorWrapper::deactivate()
{
    // The processor stays prepared: its buffers are kept until the next activation.
    if (processorProperties != nullptr)
        processorProperties->host_active.exchange (false);
}

bool ClapProcessorWrapper::startProcessing()
{
    if (processorProperties != nullptr)
        processorProperties->host_processing.exchange (true);

    return true;
}

void ClapProcessorWrapper::stopProcessing()
{
    if (processorProperties != nullptr)
        processorProperties->host_processing.exchange (false);
}

void ClapProcessorWrapper::reset()
{
    processor->reset();
}

// --- Message loop -------------------------------------------------------------------------------

void ClapProcessorWrapper::dispatchFrameworkMessages()
{
    // Every message queued since the last call, in one go, so that a burst does not pile up
    // across ticks.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void ClapProcessorWrapper::onTimer (clap_id)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::MessageManagerLock lock;
    dispatchFrameworkMessages();
}

void ClapProcessorWrapper::onPosixFd (int fd, clap_posix_fd_flags)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::MessageManagerLock lock;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapProcessorWrapper::unregisterHostFds()
{
    const auto& host = getHostProxy();

    if (const auto* fds = host.usablePosixFdSupport())
    {
        for (const auto fd : registeredFds)
        {
            host.ensureMainThread ("posix_fd_support.unregister");
            fds->unregister_fd (host.host(), fd);
        }
    }

    registeredFds.clear();
}

void ClapProcessorWrapper::fdCallbacksChanged()
{
    unregisterHostFds();
    registeredFds = juce::LinuxEventLoopInternal::getRegisteredFds();

    const auto& host = getHostProxy();

    if (const auto* fds = host.usablePosixFdSupport())
    {
        for (const auto fd : registeredFds)
        {
            host.ensureMainThread ("posix_fd_support.register");
            fds->register_fd (host.host(), fd, CLAP_POSIX_FD_READ);
        }
    }
}

// --- The processor's change reports -------------------------------------------------------------

clapbase::Plugin::MainThreadTask ClapProcessorWrapper::hostTask (std::function<void (const clapbase::HostProxy&)> callHost)
{
    return MainThreadTask ([this, callHost = std::move (callHost)] {
        if (! isDestroying())
            callHost (getHostProxy());
    });
}

void ClapProcessorWrapper::tellHostOnMainThread (std::function<void (const clapbase::HostProxy&)> callHost)
{
    runOnMainThread (hostTask (std::move (callHost)));
}

clapbase::Plugin::MainThreadTask ClapProcessorWrapper::paramsRescanTask (clap_param_rescan_flags flags)
{
    return hostTask ([flags] (const clapbase::HostProxy& host) {
        if (const auto* params = host.usableParams())
        {
            host.ensureMainThread ("params.rescan");
            params->rescan (host.host(), flags);
        }
    });
}

void ClapProcessorWrapper::requestParamsRescan (clap_param_rescan_flags flags)
{
    runOnMainThread (paramsRescanTask (flags));
}

void ClapProcessorWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Each kind of change becomes one task for the main thread, in this order.
    if (details.latencyChanged)
    {
        tellHostOnMainThread ([this] (const clapbase::HostProxy& host) {
            // The host learns the new latency in the next activation, after the restart it is asked for.
            if (host.usableLatency() != nullptr)
            {
                latencyChangePending = true;

                if (host.host()->request_restart != nullptr)
                    host.host()->request_restart (host.host());
            }
        });
    }

    if (details.programChanged)
        requestParamsRescan (CLAP_PARAM_RESCAN_VALUES);

    if (details.nonParameterStateChanged)
    {
        tellHostOnMainThread ([] (const clapbase::HostProxy& host) {
            if (const auto* state = host.usableState())
            {
                host.ensureMainThread ("state.mark_dirty");
                state->mark_dirty (host.host());
            }
        });
    }

    if (details.parameterInfoChanged)
        requestParamsRescan (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO);
}

// --- Play head ----------------------------------------------------------------------------------

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapProcessorWrapper::getPosition() const
{
    const auto* record = blockTransport.load();

    if (record == nullptr)
        return {};

    const auto& transport = *record;
    const auto fromFixedPoint = [] (int64_t value) { return static_cast<double> (value) * (1.0 / 2147483648.0); };

    PositionInfo position;

    if ((transport.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        position.setBpm (transport.tempo);

    if ((transport.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        position.setTimeSignature (TimeSignature { transport.tsig_num, transport.tsig_denom });

    if ((transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        position.setPpqPosition (fromFixedPoint (transport.song_pos_beats));
        position.setPpqPositionOfLastBarStart (fromFixedPoint (transport.bar_start));
        position.setBarCount (transport.bar_number);
        position.setLoopPoints (LoopPoints { fromFixedPoint (transport.loop_start_beats),
                                             fromFixedPoint (transport.loop_end_beats) });
    }

    if ((transport.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto seconds = fromFixedPoint (transport.song_pos_seconds);
        // Limited first: a far position at an absurd rate must not overflow the conversion.
        const auto samples = juce::jlimit (-9.0e18, 9.0e18, getActiveSampleRate() * seconds);
        position.setTimeInSeconds (seconds);
        position.setTimeInSamples (static_cast<int64_t> (samples));
    }

    position.setIsPlaying ((transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    position.setIsRecording ((transport.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    position.setIsLooping ((transport.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
    return position;
}

// --- The thread that applies a host value -------------------------------------------------------

bool ClapProcessorWrapper::ApplyingThread::isCurrentThread() const noexcept
{
    return thread.load() == juce::Thread::getCurrentThreadId();
}

ClapProcessorWrapper::ApplyingThread::Scope::Scope (ApplyingThread& owner) noexcept
    : applying (owner), previous (owner.thread.exchange (juce::Thread::getCurrentThreadId()))
{
}

ClapProcessorWrapper::ApplyingThread::Scope::~Scope()
{
    applying.thread = previous;
}
