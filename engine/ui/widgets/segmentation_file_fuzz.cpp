// Segmentation files are named by screen data and scripts: arbitrary bytes through the same caps
// and reader a window's file goes through.

#include "engine/ui/widgets/component_window.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    ComponentWindowUtil::Segmentation position;
    ComponentWindowUtil::Segmentation uv;
    // Past the cap the reader refuses before parsing; the fuzzer still tries lengths around it.
    const uint32_t length = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(size);
    if (ComponentWindowUtil::ParseSegmentationText(reinterpret_cast<const char*>(data), length, position, uv))
    {
        volatile int32_t sum = position.whole.right + uv.middle.bottom;
        (void)sum;
    }
    return 0;
}
