#pragma once

#include "engine/image/derived_texture_source.h"

namespace Plinth
{
// Brings another source's image to a power-of-two size by padding it with zero pixels on the
// right and at the bottom, or by cutting it; the image stays in the top-left corner.
class TextureCrop : public DerivedTextureSource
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

    // The base's, so a texture keeps the identity (and mesh id) of the image it was made from.
    uint32_t GetHash() override { return m_base ? m_base->GetHash() : 0u; }

    const Data* GenerateData() override;

private:
    int m_method;
};
} // namespace Plinth
