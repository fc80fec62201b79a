#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Gives one test case an empty HOME of its own in the temporary folder, for as long as it lives.
// CTest runs the cases of one executable in parallel under the HOME it sets for that executable,
// and a case started by hand must not write into the real home folder either. Create it before
// anything resolves a folder from the environment, and before the case starts a thread. Needs no
// framework (see ScratchHome.h for the framework's view of the folder).
class TemporaryHome final
{
public:
    TemporaryHome() : path (createUniqueFolder())
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;

        ::setenv ("HOME", path.c_str(), 1);
    }

    ~TemporaryHome()
    {
        if (previous)
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");

        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    const std::string path;

private:
    // Created atomically under a name no other process holds, however many run at once.
    static std::string createUniqueFolder()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "soothgage-home-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }

        return pattern;
    }

    std::optional<std::string> previous;

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;
};
