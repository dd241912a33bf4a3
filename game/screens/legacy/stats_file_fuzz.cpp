// Drives the statistics file's reader with arbitrary documents, then places and scrolls the lines
// it made, on a phone and a tablet.

#include "game/screens/legacy/statistics.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so a read past it is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    StatsFigures figures;
    figures.totalDistance = static_cast<uint32_t>(size) * 1000003u;
    figures.shots[1] = static_cast<uint32_t>(size);
    for (bool tablet : {false, true})
    {
        Statistics stats;
        if (!stats.ParseStatsText(text.data(), text.size(), figures, tablet))
            return 0;
        stats.BuildLines(320.0f);
        LegacyScrollInput finger{true, 10.0f, 10.0f};
        for (int i = 0; i < 4; ++i)
        {
            stats.UpdateScroll(finger, 0.016f, 480.0f, 320.0f, tablet);
            finger.y += 7.0f;
        }
        stats.UpdateScroll(LegacyScrollInput(), 0.016f, 480.0f, 320.0f, tablet);
    }
    return 0;
}
