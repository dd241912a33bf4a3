#pragma once

// The desktop's opener replaced, for as long as the object lives, by a script that writes the
// address it is given, and a line end, into a file of the folder.

#include "engine/platform/linux/open_url.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace Plinth
{
namespace Testing
{
class RecordingOpener
{
public:
    explicit RecordingOpener(const std::string& folder) : m_output(folder + "/opened.txt")
    {
        const std::string script = folder + "/opener";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << m_output << ".tmp'\nmv '" << m_output
                              << ".tmp' '" << m_output << "'\n";
        chmod(script.c_str(), 0700);
        Linux::SetUrlOpenerProgram(script);
    }
    ~RecordingOpener()
    {
        for (int i = 0; i < 200 && Linux::ReapUrlOpeners() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Linux::SetUrlOpenerProgram("");
    }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // What the opener was given; empty when nothing came within the wait.
    std::string Opened(int waitMs) const
    {
        for (int i = 0; i * 10 <= waitMs; ++i)
        {
            std::ifstream in(m_output);
            if (in)
            {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }

private:
    std::string m_output;
};
} // namespace Testing
} // namespace Plinth
