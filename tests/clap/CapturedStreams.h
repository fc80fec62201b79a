#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Catches what is written to the standard output, error and log streams while it lives, each
// apart, so a test can tell which stream a message went to. The streams are the process's own, so
// this catches a plug-in library's messages too. Not for tests whose other threads write.
class CapturedStreams final
{
public:
    CapturedStreams()
        : oldOutput (std::cout.rdbuf (output.rdbuf())),
          oldError (std::cerr.rdbuf (error.rdbuf())),
          oldLog (std::clog.rdbuf (log.rdbuf()))
    {
    }

    ~CapturedStreams()
    {
        std::cout.rdbuf (oldOutput);
        std::cerr.rdbuf (oldError);
        std::clog.rdbuf (oldLog);
    }

    std::vector<std::string> outputLines() const { return lines (output.str()); }
    std::vector<std::string> errorLines() const { return lines (error.str()); }
    std::vector<std::string> logLines() const { return lines (log.str()); }

    void clear()
    {
        output.str ({});
        error.str ({});
        log.str ({});
    }

private:
    static std::vector<std::string> lines (const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream in (text);

        for (std::string line; std::getline (in, line);)
            result.push_back (line);

        return result;
    }

    std::ostringstream output, error, log;
    std::streambuf* oldOutput;
    std::streambuf* oldError;
    std::streambuf* oldLog;

    CapturedStreams (const CapturedStreams&) = delete;
    CapturedStreams& operator= (const CapturedStreams&) = delete;
};
