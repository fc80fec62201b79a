#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

// Gives one test case an empty HOME of its own in the temporary folder, for as long as it lives.
// CTest runs the cases of one executable in parallel under the HOME it sets for that executable,
// and a case started by hand must not write into the real home folder either. Create it before
// anything resolves a folder from the environment, and before the case starts a thread.
class ScratchHome final
{
public:
    ScratchHome()
        : folder (createUniqueFolder())
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        if (previous)
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively (false);
    }

    const juce::File folder;

private:
    // Created atomically under a name no other process holds, however many run at once.
    static juce::File createUniqueFolder()
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("soothgage-home-XXXXXX")
                        .getFullPathName()
                        .toStdString();

        if (::mkdtemp (path.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }

        return juce::File (path);
    }

    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScratchHome)
};
