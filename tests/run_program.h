#pragma once

// Runs a built program as a child process, for the tests of the whole program.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// For the runs whose peak resident sizes a test compares. The GL driver (Mesa's software rasteriser)
// keeps the shaders it compiles in a cache folder that every run of the user shares, written as the
// runs go; a run that finds its shaders there peaks 6 to 8 MB lower than one that compiles them.
// Whether it finds them depended on what the runs beside it and before it (a whole parallel test
// run's) had managed to write, so one of two runs of a steady program could peak 10 MB above the
// other. Children started after this compile their own shaders every time, unless the caller's
// environment says otherwise, and their peaks differ by what the program holds.
inline void KeepTheDriversMemorySteady()
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // glibc gives a thread that finds the heap's arenas busy an arena of its own, so on a loaded
    // machine the loaders and the driver's threads open more of them and the peak grows with the
    // machine's load rather than with the program: two arenas keep the measure the program's.
    setenv("MALLOC_ARENA_MAX", "2", 0);
}

// The sandbox answers of the runs whose pictures and traces were recorded before the menu had a
// banner: no ad fills, so nothing shows in the banner's place.
inline std::string NoAdsSandbox()
{
    return (std::filesystem::path(__FILE__).parent_path() / "testdata" / "sandbox" / "no_ads.json").string();
}

// The game's runs get the no-ads answers unless they name answers of their own.
inline std::vector<std::string> WithSandboxAnswers(std::vector<std::string> arguments)
{
    if (arguments.empty() || std::filesystem::path(arguments[0]).filename() != "grave-runner")
        return arguments;
    for (const std::string& argument : arguments)
        if (argument == "--platform-sandbox" || argument == "--help" || argument == "-h")
            return arguments;
    arguments.insert(arguments.begin() + 1, {"--platform-sandbox", NoAdsSandbox()});
    return arguments;
}

// Whether a run draws its pixels. The runs that never look at them (soaks, kill tests, runs read by
// their traces and files) skip them: the software rasteriser still takes every draw call, with its
// state, shaders and textures, but shades, samples, blends and depth-tests no pixel, which was nine
// tenths of such a run's time. Such a run also keeps the rasteriser on the drawing thread: with no
// pixels its workers have nothing to share, and on a loaded machine the same soak peaked 100 MB
// higher with them than without, which would hide or fake a soak's growth.
enum class Pixels
{
    Drawn,
    Skipped
};

// Starts the program as a child process; its standard output and error go to `outputPath` when
// given. The child's id, or -1.
inline pid_t StartProgram(const std::vector<std::string>& given, const char* outputPath = nullptr,
                          Pixels pixels = Pixels::Drawn)
{
    const std::vector<std::string> arguments = WithSandboxAnswers(given);
    const pid_t child = fork();
    if (child == 0)
    {
        if (pixels == Pixels::Skipped)
        {
            setenv("LP_PERF", "no_tex,no_blend,no_depth,no_shade", 1);
            setenv("LP_NUM_THREADS", "0", 1);
        }
        // These runs look at frames, texts and memory, not sound: the program's sound goes to OpenAL
        // Soft's null output whatever sound system the machine has (or lacks), unless a test says
        // otherwise.
        setenv("ALSOFT_DRIVERS", "null", 0);
        if (outputPath != nullptr)
        {
            const int out = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0)
                _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// The exit status of a started child, or -1 when it did not exit normally; with
// `maxResidentKilobytes` its peak resident size too.
inline int WaitForProgram(pid_t child, long* maxResidentKilobytes = nullptr)
{
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return -1;
    if (maxResidentKilobytes != nullptr)
        *maxResidentKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's exit status, or -1 when it could not be run or did not exit normally. With
// `maxResidentKilobytes` the child's peak resident size is reported too; with `outputPath` its
// standard output and error go to that file.
inline int RunProgram(const std::vector<std::string>& arguments, long* maxResidentKilobytes = nullptr,
                      const char* outputPath = nullptr, Pixels pixels = Pixels::Drawn)
{
    return WaitForProgram(StartProgram(arguments, outputPath, pixels), maxResidentKilobytes);
}

// A file a run wrote (its output, trace or save), whole; empty when there is none.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
