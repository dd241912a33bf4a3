#pragma once

// Reading what a run of the program wrote down: the lines of its screen trace ("FRAME KIND NAME",
// --screen-trace) and the times a text occurs in a log.

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

// The game frames of the trace's lines "FRAME KIND NAME" of that kind and name, in trace order.
inline std::vector<int> TraceFrames(const std::string& trace, const std::string& kind, const std::string& name)
{
    std::vector<int> frames;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        int frame = 0;
        std::string k;
        std::string n;
        if (words >> frame >> k >> n && k == kind && n == name)
            frames.push_back(frame);
    }
    return frames;
}

// How often `what` occurs in `text`, occurrences not overlapping.
inline size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}
