/*
 * Passes the arguments after the program name to the render command, prints its output and errors,
 * and returns its exit code.
 */
#include "OfflineRender.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String output, errors;
    const auto code = OfflineRender::run (arguments, output, errors);
    std::cout << output;
    std::cerr << errors;
    return code;
}
