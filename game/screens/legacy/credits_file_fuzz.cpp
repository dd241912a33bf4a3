// Drives the legacy credits file's reader with arbitrary documents, then places and scrolls the
// lines it made with a build line.

#include "game/screens/legacy/about.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool tablet : {false, true})
    {
        About about;
        if (!about.ParseCreditsText(text.data(), text.size(), tablet))
            return 0;
        about.BuildLines("build");
        about.UpdateScroll(LegacyScrollInput{true, 5.0f, 5.0f}, 0.016f, 480.0f, 320.0f, tablet);
        about.UpdateScroll(LegacyScrollInput{true, 5.0f, 500.0f}, 0.016f, 480.0f, 320.0f, tablet);
        about.UpdateScroll(LegacyScrollInput(), 0.016f, 480.0f, 320.0f, tablet);
    }
    return 0;
}
