// Feeds any bytes to the native image decoder: it answers null or a picture within the sides a
// native image may have.

#include "engine/platform/kits/views/image.h"
#include "engine/services/providers/mopub/mopub_delegate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Plinth::MoPubDelegate;
    const auto image = MoPubDelegate::DecodeNativeImage(data, size);
    if (image != nullptr && (image->GetWidth() < 1 || image->GetWidth() > MoPubDelegate::c_maxImageSide ||
                             image->GetHeight() < 1 || image->GetHeight() > MoPubDelegate::c_maxImageSide))
        __builtin_trap();
    return 0;
}
