#pragma once

#include "clap/ClapProcessorExtensions.h"
#include "clap/ParameterIdTable.h"
#include "clap/Plugin.h"
#include "processor/StateBlockLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The framework keeps its Linux event loop's listener interface out of its public headers; this is
// the declaration its own plug-in wrappers use. The file has no include guard: include it here only.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// The parameter that a CLAP parameter id names. The address of this record in the wrapper's table
// is the cookie the host gets for the id; the table never changes, so the cookie stays valid.
struct ParameterVariant
{
    juce::AudioProcessorParameter* processorParam = nullptr;
    // The same object when it is a ranged parameter, else null.
    juce::RangedAudioParameter* rangedParam = nullptr;
    // The same object when it also takes modulation, else null.
    clap_extensions::clap_parameter_capabilities* paramCapabilities = nullptr;
};

// A parameter change or gesture made on the plug-in's side (the editor's controls), on its way to
// the host as an output event.
struct QueuedParamEvent
{
    int32_t eventType = 0; // CLAP_EVENT_PARAM_VALUE, _GESTURE_BEGIN or _GESTURE_END
    clap_id paramId = 0;
    float normalisedValue = 0.0f; // the new value, or the value when the gesture was reported
    // The wrapper's count of state load steps when it was queued (odd while a load runs).
    uint32_t stateLoadStep = 0;
};

// The one object of a CLAP plug-in instance: owns the processor, presents it to the host through the
// plug-in base's callbacks, runs the framework's message loop from the host's timer and
// file-descriptor callbacks, and carries parameter values and changes both ways.
//
// Threads: the host's main thread is the framework's message thread. The parameter tables are
// built by the constructor and only read afterwards, on any thread. Changes made on the plug-in's
// side reach the host through a lock-free queue with one writer (the message thread) and one reader
// (the thread that processes or flushes).
class ClapProcessorWrapper final : public clapbase::Plugin,
                                   public juce::AudioProcessorListener,
                                   public juce::AudioPlayHead,
                                   public juce::LinuxEventLoopInternal::Listener
{
public:
    static const clap_plugin_descriptor desc;

    // Holds the processor's editor inside the host's window.
    class EditorWrapperComponent;

    // A note name the processor gave, as the host reads it.
    struct CachedNoteName
    {
        juce::String name;
        int16_t key = 0;
        int16_t channel = 0;
    };

    ClapProcessorWrapper (const clap_host* host, std::unique_ptr<juce::AudioProcessor> processorToWrap);
    ~ClapProcessorWrapper() override;

    juce::AudioProcessor& getProcessor() const noexcept { return *processor; }

    // Queues a change (CLAP_EVENT_PARAM_VALUE) or gesture of the parameter at this index of the
    // processor's list for the host and asks the host to flush.
    void queueParamEvent (int32_t eventType, int index, float value);
    // Moves every queued change into the host's output events, oldest first, at time 0.
    void sendPendingParamEvents (const clap_output_events* out) noexcept;
    // Applies one host parameter value to the processor without echoing it back to the host.
    void applyHostParamValue (const clap_event_param_value& event);
    // Applies one host input event; MIDI it makes lands at its time minus `sampleOffset`.
    void process_clap_event (const clap_event_header* event, int sampleOffset);

    // --- Framework callbacks --------------------------------------------------------------------
    void fdCallbacksChanged() override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    juce::Optional<PositionInfo> getPosition() const override;

protected:
    // --- Lifecycle and message loop -------------------------------------------------------------
    bool init() override;
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames) override;
    void deactivate() override;
    bool startProcessing() override;
    void stopProcessing() override;
    void reset() override;
    void onMainThread() override {}

    // --- Processing -----------------------------------------------------------------------------
    clap_process_status process (const clap_process* p) override;

    // --- Latency, tail, render, state, track info -----------------------------------------------
    bool implementsLatency() const override { return true; }
    uint32_t latencyGet() override;
    bool implementsTail() const override { return true; }
    uint32_t tailGet() override;
    bool implementsRender() const override { return true; }
    bool renderSetMode (clap_plugin_render_mode mode) override;
    bool implementsState() const override { return true; }
    bool stateSave (const clap_ostream* stream) override;
    bool stateLoad (const clap_istream* stream) override;
    bool implementsTrackInfo() const override { return true; }
    void trackInfoChanged() override;

    // --- Audio ports, note ports, note names ----------------------------------------------------
    bool implementsAudioPorts() const override { return true; }
    uint32_t audioPortsCount (bool isInput) override;
    bool audioPortsInfo (uint32_t index, bool isInput, clap_audio_port_info* info) override;
    uint32_t audioPortsConfigCount() override { return 0; }
    bool audioPortsGetConfig (uint32_t, clap_audio_ports_config*) override { return false; }
    bool audioPortsSetConfig (clap_id) override { return false; }
    bool implementsNotePorts() const override { return true; }
    uint32_t notePortsCount (bool isInput) override;
    bool notePortsInfo (uint32_t index, bool isInput, clap_note_port_info* info) override;
    bool implementsNoteName() const override { return true; }
    uint32_t noteNameCount() override;
    bool noteNameGet (uint32_t index, clap_note_name* noteName) override;

    // --- Capabilities a processor may add ------------------------------------------------------
    bool implementsPresetLoad() const override;
    bool presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) override;

    // --- Parameters -----------------------------------------------------------------------------
    bool implementsParams() const override { return true; }
    uint32_t paramsCount() override;
    bool paramsInfo (uint32_t index, clap_param_info* info) override;
    bool paramsValue (clap_id id, double* value) override;
    bool paramsValueToText (clap_id id, double value, char* display, uint32_t size) override;
    bool paramsTextToValue (clap_id id, const char* display, double* value) override;
    void paramsFlush (const clap_input_events* in, const clap_output_events* out) override;
    bool isValidParamId (clap_id id) override;
    bool implementsParamIndication() const override;
    void paramIndicationSetMapping (clap_id id,
                                    bool hasMapping,
                                    const clap_color* colour,
                                    const char* label,
                                    const char* description) override;
    void paramIndicationSetAutomation (clap_id id, uint32_t automationState, const clap_color* colour) override;
    bool implementRemoteControls() const override;
    uint32_t remoteControlsPageCount() override;
    bool remoteControlsPageGet (uint32_t index, clap_remote_controls_page* page) override;

    // --- Timers and file descriptors ------------------------------------------------------------
    bool implementsTimerSupport() const override { return true; }
    void onTimer (clap_id timerId) override;
    bool implementsPosixFdSupport() const override { return true; }
    void onPosixFd (int fd, clap_posix_fd_flags flags) override;

    bool implementsVoiceInfo() const override;
    bool voiceInfoGet (clap_voice_info* info) override;

    // --- Editor window, embedded in the host's X11 window -----------------------------------------
    bool implementsGui() const override;
    bool guiIsApiSupported (const char* api, bool isFloating) override;
    bool guiCreate (const char* api, bool isFloating) override;
    void guiDestroy() override;
    bool guiSetScale (double scale) override;
    bool guiShow() override;
    bool guiGetSize (uint32_t* width, uint32_t* height) override;
    bool guiCanResize() override;
    bool guiAdjustSize (uint32_t* width, uint32_t* height) override;
    bool guiSetSize (uint32_t width, uint32_t height) override;
    bool guiSetParent (const clap_window* window) override;

private:
    // Which thread, if any, is applying values from the host to the processor right now. The
    // processor's change notification on that thread is the host's own value and is not sent back;
    // a change that another thread makes meanwhile (an edit in the editor while the audio thread
    // applies automation) still is. Each kind of host value is applied on one thread at a time.
    class ApplyingThread
    {
    public:
        bool isCurrentThread() const noexcept;

        // Marks the calling thread as applying for the scope's life.
        class Scope
        {
        public:
            explicit Scope (ApplyingThread& owner) noexcept;
            ~Scope();

        private:
            ApplyingThread& applying;
            const juce::Thread::ThreadID previous;
        };

    private:
        std::atomic<juce::Thread::ThreadID> thread { nullptr };
    };

    // The processor sees at most this many channels of each direction in one call.
    static constexpr int maximumChannels = 128;
    // The block's MIDI has room for this much host MIDI (some 3,600 three-byte events: each takes
    // six bytes more), and half as much again for what the processor adds to it.
    static constexpr int hostMidiBytes = 32768;
    static constexpr int blockMidiBytes = hostMidiBytes + hostMidiBytes / 2;
    // Scratch frames per possible channel.
    static constexpr int scratchFramesPerChannel = 256;

    // 65,536 slots inside the object, so that queuing never allocates; one is always kept free.
    struct ParamEventQueue
    {
        static constexpr int size = 65536;
        juce::AbstractFifo fifo { size };
        std::array<QueuedParamEvent, size> entries {};
    };

    // The processor's parameters in index order: its own objects when it has one for every index,
    // else one legacy object per index, owned here.
    struct ParameterList
    {
        const juce::AudioProcessorParameterGroup* tree = nullptr;
        juce::AudioProcessorParameterGroup legacyParameters;
        juce::Array<juce::AudioProcessorParameter*> parameters;
    };

    // The kinds of malformed process call; each is reported once per instance, not on every block.
    enum class ProcessFault
    {
        nullEventList,
        nullPortArray,
        nullChannel,
        wrongSampleSize,
        framesAboveMaximum
    };

    class InputEvents;

    // One process call in the sample type the processor takes.
    template <typename Sample>
    clap_process_status processWith (const clap_process& p);
    template <typename Sample>
    juce::AudioBuffer<Sample>& scratchFor() noexcept;
    // Sends the MIDI the processor left for the stretch of the block starting at `start` to the
    // host, then empties the block's MIDI.
    void sendBlockMidi (const clap_output_events& out, uint32_t start, uint32_t length) noexcept;
    // Adds host MIDI to the block's MIDI, or drops it when the room reserved for the host's
    // events is used up: the audio thread never allocates for them.
    void addHostMidi (const uint8_t* data, size_t size, int position) noexcept;
    // True only the first time a fault of this kind is met.
    bool isFirstReportOf (ProcessFault fault) noexcept;
    void setBlockTransport (const clap_event_transport* transport) noexcept;
    // Reads the host's stream to its end into the block; false on an error, an empty or endless
    // stream, or want of memory.
    bool readStateStream (const clap_istream* stream, std::vector<char>& block);
    // Hands the block to the processor, which tells how it took it.
    StateBlockLoader::Result handStateBlockToProcessor (const std::vector<char>& block);
    // True while a state load runs.
    bool isLoadingState() const noexcept { return (stateLoadSteps.load() & 1u) != 0; }

    void installCapabilityHooks();
    void buildParameterTables();
    // Makes the wrapper the processor's play head and listener and an event-loop listener; undone
    // by detach, which the destructor runs before the processor goes.
    void attach();
    void detach() noexcept;
    // Drains the framework's pending messages: the host's timer and descriptor callbacks.
    void dispatchFrameworkMessages();
    // Takes back from the host every descriptor registered with it, and forgets them.
    void unregisterHostFds();
    // The task that runs `callHost` with the host on its main thread, unless the plug-in is being
    // destroyed by then; posting it allocates nothing.
    MainThreadTask hostTask (std::function<void (const clapbase::HostProxy&)> callHost);
    // Posts that task. Any thread.
    void tellHostOnMainThread (std::function<void (const clapbase::HostProxy&)> callHost);
    // Tells the host that the processor loaded the preset at this location.
    void tellHostPresetLoaded (uint32_t locationKind, const char* location, const char* loadKey);
    void requestParamsFlush();
    // Asks the host, on its main thread, to read these parts of the parameters again.
    MainThreadTask paramsRescanTask (clap_param_rescan_flags flags);
    void requestParamsRescan (clap_param_rescan_flags flags);
    // The value a queued change tells the host now, or none when a state load replaced it.
    std::optional<float> valueToSend (const QueuedParamEvent& change) noexcept;
    clap_id idOf (const juce::AudioProcessorParameter* parameter) const;
    ParameterVariant* findParameter (clap_id id) noexcept;
    void applyHostParamModulation (const clap_event_param_mod& event);

    // Members in construction order.
    juce::ScopedJuceInitialiser_GUI guiInitialiser;
    std::unique_ptr<juce::AudioProcessor> processor;
    clap_extensions::clap_properties* processorProperties = nullptr;
    clap_extensions::clap_processor_capabilities* processorCapabilities = nullptr;
    bool parametersAreLegacy = false;
    std::atomic<bool> latencyChangePending { false };
    std::vector<int> registeredFds;
    clap_id hostTimerId = CLAP_INVALID_ID; // of the timer the host registered for us, if any
    ApplyingThread applyingHostValue;
    // A state load: the host learns its values by a rescan, so they are not its parameters' edits.
    ApplyingThread loadingHostState;
    // Every state load moves this on by one as it begins and by one as it ends, so it is odd while
    // a load runs; each queued change carries the count it saw.
    std::atomic<uint32_t> stateLoadSteps { 0 };
    // The count at which the last state load that moved values began (0 before any).
    std::atomic<uint32_t> lastLoadBegan { 0 };
    // Set by a drain that left the queue as it was because a state load ran.
    std::atomic<bool> drainHeldByStateLoad { false };
    juce::MidiBuffer blockMidi;
    std::unique_ptr<EditorWrapperComponent> editorComponent;
    bool parentAttached = false;
    float editorScale = 1.0f;
    juce::CriticalSection stateLock; // held for the whole of a save or load
    juce::MemoryBlock stateBuffer;    // the last saved block, on its way to the host's stream
    ParamEventQueue pendingParamEvents;
    std::unordered_map<clap_id, ParameterVariant> parameterById;
    ParameterIdTable idByParameter;
    ParameterList parameterList;
    // Set for the duration of a process call only: the host's record is not valid outside it.
    std::atomic<const clap_event_transport*> blockTransport { nullptr };
    std::vector<CachedNoteName> noteNames;

    // Channels for the processor to work in where the host gives an input channel without an output
    // channel at its position, so that the host's input buffers are never written. One run of
    // samples, cut into as many channels as a call needs; prepared at activation.
    juce::AudioBuffer<float> scratch32;
    juce::AudioBuffer<double> scratch64;
    uint32_t maximumFrames = 0; // of the current activation
    std::atomic<uint32_t> reportedProcessFaults { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapProcessorWrapper)
};
