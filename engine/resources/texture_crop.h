#pragma once

#include "engine/render/texture_data_buffer.h"

#include <string>

namespace Plinth
{
// Brings another source's image to a power-of-two size by padding it with zero pixels on the
// right and at the bottom, or by cutting it; the image stays in the top-left corner.
class TextureCrop : public TextureSourceLockTracking
{
public:
    enum ResizeMethod : int
    {
        // The smallest power of two not below the dimension.
        RESIZE_NEXT_POW2 = 0,
        // The largest power of two not above it.
        RESIZE_PREVIOUS_POW2 = 1,
    };

    // The power-of-two size for one dimension; 0 when it does not fit a 16-bit texture dimension.
    static unsigned GetTargetDimension(int method, unsigned dimension);

    TextureCrop(const SmartPtr<TextureSource>& base, int method);
    ~TextureCrop() override;

    uint32_t GetHash() override { return 0; }
    const char* Debug_ToString() override;
    const char* Debug_GetDisplayName() override;

    const Data* GenerateData() override;
    void DestroyData(const Data* data) override;

private:
    SmartPtr<TextureSource> m_base;
    int m_method;
    uint8_t m_passThrough = 0;
    std::string m_debugText;
};
} // namespace Plinth
