// The processor's parameters as CLAP parameters: fixed ids, descriptions, values and texts, the
// host's values applied to the processor, and the plug-in side's changes queued for the host.

#include "clap/ClapProcessorWrapper.h"

#include "clap/HostText.h"
#include "clap/LegacyProcessorParameter.h"
#include "processor/WellFormedUtf8.h"

#include <algorithm>
#include <cmath>

namespace
{
// A parameter's id text: the identifier the processor gave it where it has one, else its index.
juce::String identifierOf (const juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return {};

    if (const auto* legacy = dynamic_cast<const LegacyProcessorParameter*> (parameter))
        return legacy->getParameterID();

    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
        return hosted->getParameterID();

    return juce::String (parameter->getParameterIndex());
}

// The CLAP id of an id text: the framework's 32-bit string hash, which the ids in hosts' projects
// were made with.
clap_id hashedId (const juce::String& identifier)
{
    return static_cast<clap_id> (identifier.hashCode());
}

// "/B/" for a parameter in group B of top-level group A; empty for one directly in a top-level
// group or in the root: a group whose parent is the unnamed root never becomes part of the path.
juce::String modulePath (const juce::AudioProcessorParameterGroup* tree, juce::AudioProcessorParameter* parameter)
{
    if (tree == nullptr)
        return {};

    const auto groups = tree->getGroupsForParameter (parameter);

    if (groups.isEmpty())
        return {};

    juce::String path;

    for (const auto* group = groups.getLast(); group->getParent() != nullptr && group->getParent()->getName().isNotEmpty();
         group = group->getParent())
        path = group->getName() + "/" + path;

    return path.isEmpty() ? path : "/" + path;
}

// The host's module field is 1024 bytes; a path longer than this is cut here.
constexpr size_t moduleTextBytes = 256;
} // namespace

// --- Tables -------------------------------------------------------------------------------------

void ClapProcessorWrapper::buildParameterTables()
{
    auto& list = parameterList;
    const auto& ownParameters = processor->getParameters();

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const auto count = processor->getNumParameters();
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto usesProcessorParameters = count == ownParameters.size();
    list.tree = usesProcessorParameters ? &processor->getParameterTree() : nullptr;
    parametersAreLegacy = ownParameters.isEmpty();

    for (int index = 0; index < count; ++index)
    {
        if (usesProcessorParameters)
        {
            list.parameters.add (ownParameters[index]);
            continue;
        }

        auto legacy = std::make_unique<LegacyProcessorParameter> (*processor, index);
        list.parameters.add (legacy.get());
        list.legacyParameters.addChild (std::move (legacy));
    }

    // Two id texts with one hash would share an id: the later parameter takes the entry. The
    // product's thirteen ids are distinct.
    for (auto* parameter : list.parameters)
    {
        const auto id = hashedId (identifierOf (parameter));
        parameterById[id] = { parameter,
                              dynamic_cast<juce::RangedAudioParameter*> (parameter),
                              dynamic_cast<clap_extensions::clap_parameter_capabilities*> (parameter) };
        idByParameter[parameter] = id;
    }
}

clap_id ClapProcessorWrapper::idOf (const juce::AudioProcessorParameter* parameter) const
{
    if (const auto id = findParameterId (idByParameter, parameter))
        return *id;

    return hashedId (identifierOf (parameter));
}

ParameterVariant* ClapProcessorWrapper::findParameter (clap_id id) noexcept
{
    const auto found = parameterById.find (id);
    return found != parameterById.end() ? &found->second : nullptr;
}

// --- The host's questions -----------------------------------------------------------------------

uint32_t ClapProcessorWrapper::paramsCount()
{
    return static_cast<uint32_t> (parameterById.size());
}

bool ClapProcessorWrapper::isValidParamId (clap_id id)
{
    return parameterById.count (id) != 0;
}

bool ClapProcessorWrapper::paramsInfo (uint32_t index, clap_param_info* info)
{
    const auto id = idOf (parameterList.parameters[static_cast<int> (index)]);
    auto* entry = findParameter (id);

    if (entry == nullptr)
        return false;

    const auto& parameter = *entry->processorParam;

    *info = {};
    info->id = id;
    info->cookie = entry;
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = static_cast<double> (parameter.getDefaultValue());

    // Choices that are not switches stay unstepped: their values are normalised fractions.
    if (parameter.isAutomatable())
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;

    if (parameter.isBoolean())
        info->flags |= CLAP_PARAM_IS_STEPPED;

    if (auto* modulation = entry->paramCapabilities)
    {
        if (modulation->supportsMonophonicModulation())
            info->flags |= CLAP_PARAM_IS_MODULATABLE;

        if (modulation->supportsPolyphonicModulation())
            info->flags |= CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID
                           | CLAP_PARAM_IS_MODULATABLE_PER_KEY | CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL
                           | CLAP_PARAM_IS_MODULATABLE_PER_PORT;
    }

    copyHostText (parameter.getName (CLAP_NAME_SIZE), info->name);
    copyHostText (modulePath (parameterList.tree, entry->processorParam),
                  info->module,
                  std::min (moduleTextBytes + 1, sizeof (info->module)));
    return true;
}

bool ClapProcessorWrapper::paramsValue (clap_id id, double* value)
{
    const auto* entry = findParameter (id);

    if (entry == nullptr)
        return false;

    *value = static_cast<double> (entry->processorParam->getValue());
    return true;
}

bool ClapProcessorWrapper::paramsValueToText (clap_id id, double value, char* display, uint32_t size)
{
    const auto* entry = findParameter (id);

    // A value that is no number has no text; one outside the range reads as its nearest end.
    if (entry == nullptr || ! std::isfinite (value))
        return false;

    const auto& parameter = *entry->processorParam;
    const auto normalised = static_cast<float> (juce::jlimit (0.0, 1.0, value));
    const auto text = parametersAreLegacy ? parameter.getCurrentValueAsText()
                                          : parameter.getText (normalised, static_cast<int> (std::min<uint32_t> (size, INT32_MAX)));

    copyHostText (text, display, size);
    return true;
}

bool ClapProcessorWrapper::paramsTextToValue (clap_id id, const char* display, double* value)
{
    const auto* entry = findParameter (id);

    if (entry == nullptr)
        return false;

    // The framework's UTF-8 decoder would read past the end of text that is not well-formed.
    if (! isWellFormedUtf8 (display))
    {
        log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_params.text_to_value called with a text that is not UTF-8");
        return false;
    }

    *value = static_cast<double> (entry->processorParam->getValueForText (juce::String::fromUTF8 (display)));
    return true;
}

// --- Values from the host -----------------------------------------------------------------------

void ClapProcessorWrapper::applyHostParamValue (const clap_event_param_value& event)
{
    // The host's cookie would spare the lookup only if it could be trusted, and proving that it is
    // the one handed out for this id takes that same lookup: so the id decides, and a stale or
    // foreign cookie changes nothing.
    auto* entry = findParameter (event.param_id);

    // A value that is no number is ignored; one outside the range is taken as its nearest end.
    if (entry == nullptr || ! std::isfinite (event.value))
        return;

    auto& parameter = *entry->processorParam;
    const auto value = static_cast<float> (juce::jlimit (0.0, 1.0, event.value));

    if (value == parameter.getValue())
        return;

    parameter.setValue (value);

    // The notification reaches the parameter tree, the editor and the processor's listeners, this
    // wrapper among them, which must not send the host its own value back.
    const ApplyingThread::Scope applying (applyingHostValue);
    parameter.sendValueChangedMessageToListeners (value);
}

void ClapProcessorWrapper::applyHostParamModulation (const clap_event_param_mod& event)
{
    const auto* entry = findParameter (event.param_id);

    if (entry == nullptr || entry->paramCapabilities == nullptr)
        return;

    auto& modulation = *entry->paramCapabilities;

    if (event.note_id >= 0)
    {
        if (modulation.supportsPolyphonicModulation())
            modulation.applyPolyphonicModulation (event.note_id, event.port_index, event.channel, event.key, event.amount);
    }
    else if (modulation.supportsMonophonicModulation())
    {
        modulation.applyMonophonicModulation (event.amount);
    }
}

void ClapProcessorWrapper::paramsFlush (const clap_input_events* in, const clap_output_events* out)
{
    sendPendingParamEvents (out);

    if (processorCapabilities != nullptr && processorCapabilities->supportsDirectParamsFlush())
    {
        processorCapabilities->clap_direct_paramsFlush (in, out);
        return;
    }

    const auto count = in->size (in);

    for (uint32_t index = 0; index < count; ++index)
        process_clap_event (in->get (in, index), 0);
}

// --- Changes from the plug-in's side ------------------------------------------------------------

void ClapProcessorWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    queueParamEvent (CLAP_EVENT_PARAM_VALUE, parameterIndex, newValue);
}

void ClapProcessorWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    queueParamEvent (CLAP_EVENT_PARAM_GESTURE_BEGIN, parameterIndex, 0.0f);
}

void ClapProcessorWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    queueParamEvent (CLAP_EVENT_PARAM_GESTURE_END, parameterIndex, 0.0f);
}

void ClapProcessorWrapper::queueParamEvent (int32_t eventType, int index, float value)
{
    if (eventType == CLAP_EVENT_PARAM_VALUE && (applyingHostValue.isCurrentThread() || loadingHostState.isCurrentThread()))
        return;

    const auto* parameter = parameterList.parameters[index];

    if (parameter == nullptr)
        return;

    const auto id = idOf (parameter);

    if (eventType != CLAP_EVENT_PARAM_VALUE)
        value = parameter->getValue();

    // The slot is filled before it is published; a full queue drops the event.
    auto& queue = pendingParamEvents;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    queue.fifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 > 0)
    {
        queue.entries[static_cast<size_t> (start1)] = { eventType, id, value, stateLoadSteps.load() };
        queue.fifo.finishedWrite (1);
    }

    requestParamsFlush();
}

void ClapProcessorWrapper::requestParamsFlush()
{
    const auto& host = getHostProxy();

    if (const auto* params = host.usableParams())
        params->request_flush (host.host());
}

void ClapProcessorWrapper::sendPendingParamEvents (const clap_output_events* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return;

    auto& queue = pendingParamEvents;

    while (queue.fifo.getNumReady() > 0)
    {
        // A drain that finds a state load running sends nothing more, gestures included, so that
        // the order holds: whether the load outdates what waits here is known only when it ends,
        // and the drain after it decides. The mark comes before the second look (see stateLoad).
        if (isLoadingState())
        {
            drainHeldByStateLoad = true;

            if (isLoadingState())
                return;

            drainHeldByStateLoad = false;
        }

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        queue.fifo.prepareToRead (1, start1, size1, start2, size2);

        if (size1 == 0)
            return;

        // Copied before the slot goes back to the writer.
        const auto entry = queue.entries[static_cast<size_t> (start1)];
        queue.fifo.finishedRead (1);

        // Only values are ever held back: every gesture begun for the host also ends for it.
        if (entry.eventType == CLAP_EVENT_PARAM_VALUE)
        {
            const auto value = valueToSend (entry);

            if (! value)
                continue;

            clap_event_param_value event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = entry.paramId;
            event.value = static_cast<double> (*value);
            out->try_push (out, &event.header);
        }
        else if (entry.eventType == CLAP_EVENT_PARAM_GESTURE_BEGIN || entry.eventType == CLAP_EVENT_PARAM_GESTURE_END)
        {
            clap_event_param_gesture event {};
            event.header = { sizeof (event),
                             0,
                             CLAP_CORE_EVENT_SPACE_ID,
                             static_cast<uint16_t> (entry.eventType),
                             0 };
            event.param_id = entry.paramId;
            out->try_push (out, &event.header);
        }
    }
}

std::optional<float> ClapProcessorWrapper::valueToSend (const QueuedParamEvent& change) noexcept
{
    // A value queued before the last state load that moved values began is outdated by it: the
    // host reads the value that load left in its rescan. One queued while that load ran may have
    // been overwritten by it since, so the host is told what the parameter holds now. Counts are
    // compared modulo 2^32.
    const auto loadBegan = lastLoadBegan.load();
    const auto sinceLoad = static_cast<int32_t> (change.stateLoadStep - loadBegan);

    if (sinceLoad < 0)
        return std::nullopt;

    if (sinceLoad == 0 && (loadBegan & 1u) != 0)
        if (const auto* entry = findParameter (change.paramId))
            return entry->processorParam->getValue();

    return change.normalisedValue;
}
