// The host's input events, as the wrapper applies them to the processor.

#include "clap/ClapProcessorWrapper.h"

void ClapProcessorWrapper::process_clap_event (const clap_event_header* event, int sampleOffset)
{
    if (event == nullptr)
        return;

    if (processorCapabilities != nullptr && processorCapabilities->supportsDirectEvent (event->space_id, event->type))
    {
        processorCapabilities->handleDirectEvent (event, sampleOffset);
        return;
    }

    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;

    // An event is read only as far as the host says it reaches.
    switch (event->type)
    {
        case CLAP_EVENT_PARAM_VALUE:
            if (event->size >= sizeof (clap_event_param_value))
                applyHostParamValue (*reinterpret_cast<const clap_event_param_value*> (event));
            break;

        case CLAP_EVENT_PARAM_MOD:
            if (event->size >= sizeof (clap_event_param_mod))
                applyHostParamModulation (*reinterpret_cast<const clap_event_param_mod*> (event));
            break;

        default:
            break;
    }
}
