// Timeline files are written by hand and passed on the command line: whatever bytes they hold,
// reading one must neither crash nor accept an event the host could not deliver as read.
#include "engine/platform/linux/game_pads.h"
#include "engine/platform/linux/timeline.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Plinth::Linux::TimelineEvent;
    Plinth::Linux::Timeline timeline;
    std::string error;
    if (!timeline.Parse(reinterpret_cast<const char*>(data), size, error))
    {
        if (error.rfind("line ", 0) != 0 || !timeline.GetEvents().empty())
            std::abort();
        return 0;
    }
    uint64_t frame = 0;
    for (const TimelineEvent& event : timeline.GetEvents())
    {
        if (event.m_frame < frame || event.m_finger > 255 || event.m_pad > 15 ||
            !std::isfinite(event.m_value) ||
            !(event.m_x >= 0.0f && event.m_x <= 1.0f && event.m_y >= 0.0f && event.m_y <= 1.0f))
            std::abort();
        const bool button =
            event.m_type == TimelineEvent::PadButtonDown || event.m_type == TimelineEvent::PadButtonUp;
        if ((button && event.m_control >= static_cast<uint8_t>(Plinth::Linux::PadButton::Count)) ||
            (event.m_type == TimelineEvent::PadAxisMove &&
             (event.m_control >= static_cast<uint8_t>(Plinth::Linux::PadAxis::Count) ||
              event.m_value < -1.0f || event.m_value > 1.0f)) ||
            (event.m_type == TimelineEvent::KeyboardShow && event.m_value < 0.0f))
            std::abort();
        frame = event.m_frame;
    }
    // Every event is handed out once, in frame order.
    size_t handedOut = 0;
    for (uint64_t f = 0; f <= frame && handedOut < timeline.GetEvents().size(); ++f)
    {
        size_t count = 0;
        timeline.TakeFrame(f, count);
        handedOut += count;
        if (f > 100000)
            break;
    }
    if (frame <= 100000 && handedOut != timeline.GetEvents().size())
        std::abort();
    return 0;
}
