#pragma once

// A frame the program saved, held against a golden image in tests/testdata/, for the tests of the
// whole program. PLINTH_UPDATE_GOLDENS=1 rewrites the golden from the frame instead.

#include "engine/platform/linux/frame_capture.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct Frame
{
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
};

inline std::string GoldenPath(const std::string& name)
{
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/testdata/" + name + ".png";
}

// Empty when every colour channel is within 3 of the golden's; otherwise why not, with the frame
// written beside the test's log as "<name>_actual.png".
inline std::string Compare(const Frame& actual, const std::string& name)
{
    const std::string golden = GoldenPath(name);
    const char* update = std::getenv("PLINTH_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
    {
        Plinth::Linux::WritePngRGBA(golden, actual.rgba.data(), actual.width, actual.height);
        return std::string();
    }
    Frame expected;
    std::string error;
    if (!Plinth::Linux::ReadPngRGBA(golden, expected.rgba, expected.width, expected.height, &error))
        return "no golden image " + golden + ": " + error;
    if (expected.width != actual.width || expected.height != actual.height)
        return "the golden image has another size";
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.rgba.size(); ++i)
    {
        if (i % 4 != 3 && std::abs(int(actual.rgba[i]) - int(expected.rgba[i])) > 3 && wrong++ == 0)
            first = i;
    }
    if (wrong == 0)
        return std::string();
    const std::string kept = name + "_actual.png";
    Plinth::Linux::WritePngRGBA(kept, actual.rgba.data(), actual.width, actual.height);
    return std::to_string(wrong) + " channels differ, first at pixel " + std::to_string(first / 4) +
           "; wrote " + kept;
}
