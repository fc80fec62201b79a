#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

namespace juce
{
// The framework's own step of its message loop (what its timed dispatch loop repeats, which is
// compiled out while modal loops are off): dispatches one pending message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs this thread's message loop (timers fire, posted messages are delivered) until `done`
// answers true or, when given, the timeout has passed; answers `done` as it was last asked.
inline bool runMessageLoopUntil (const std::function<bool()>& done, std::optional<int> timeoutMs = std::nullopt)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs.value_or (0));

    for (;;)
    {
        if (done())
            return true;

        if (timeoutMs.has_value() && juce::Time::getMillisecondCounter() >= deadline)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

// Runs this thread's message loop for a while.
inline void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}
