#pragma once

// The desktop's URL opener for the program tests: a stand-in put first on this process's PATH, so
// the programs it starts hand it their links, which it writes down in a file of the test's folder.

#include "tests/run_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Installs the stand-in under folder/bin and answers the file it writes each URL to, a line each.
inline std::filesystem::path InstallRecordingOpener(const std::filesystem::path& folder)
{
    const std::filesystem::path bin = folder / "bin";
    const std::filesystem::path record = folder / "opened.txt";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    ::chmod((bin / "xdg-open").c_str(), 0700);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "")).c_str(), 1);
    return record;
}

// What the stand-in wrote down. It runs beside the program and may finish a moment after it, so an
// opening that is expected is waited for, two seconds at most.
inline std::string ReadOpened(const std::filesystem::path& record, bool expected)
{
    std::string opened = ReadText(record);
    for (int wait = 0; wait < 100 && expected && opened.empty(); ++wait)
    {
        usleep(20000);
        opened = ReadText(record);
    }
    return opened;
}
