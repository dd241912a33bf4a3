#pragma once

// The scripted classic run played twice over one documents folder, as two test programs: the first
// run's folder is made once by one and played again by the other, so that neither holds a parallel
// run back for the length of both.

#include "tests/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The coins the run trace records banked by each run; empty when it records none.
inline std::vector<long long> RecordedCoins(const std::string& trace)
{
    std::vector<long long> coins;
    std::istringstream lines(trace);
    const std::string marker = " record bank coins ";
    for (std::string line; std::getline(lines, line);)
    {
        if (const size_t at = line.find(marker); at != std::string::npos)
            coins.push_back(std::atoll(line.c_str() + at + marker.size()));
    }
    return coins;
}

// One scripted classic run over `folder`'s documents and caches; the program's status.
inline int PlayClassicRun(const std::filesystem::path& folder, const char* log, const char* trace)
{
    const std::filesystem::path touches =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "classic_run" / "touches.txt";
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                                "--headless",
                                                "--classic-run",
                                                "--frames",
                                                "12000",
                                                "--run-touches",
                                                touches.string(),
                                                "--run-trace",
                                                (folder / trace).string(),
                                                "--documents",
                                                (folder / "documents").string(),
                                                "--caches",
                                                (folder / "caches").string()};
    return RunProgram(arguments, nullptr, (folder / log).c_str(), Pixels::Skipped);
}
