#pragma once

#include "engine/core/plinth_rectangle.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/render_target.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
// One render target shared by many small cached pictures (the texts' own caches), so that the
// pictures a frame shows all sample one texture and reach GL in one draw call instead of one each.
// Pictures sit on shelves of similar height; a shelf whose last picture leaves is reused whole.
// Places are in the texture's pixels, GL's rows bottom-up.
class UIRenderTargetAtlas : public ReferenceCounter
{
public:
    static constexpr int32_t c_size = 1024;
    // Texels to the right of and above each picture that belong to it and are cleared with it, so a
    // picture drawn off the pixel grid filters in nothing of its neighbours.
    static constexpr int32_t c_gap = 1;

    explicit UIRenderTargetAtlas(const SmartPtr<Texture2DRenderTarget>& texture);

    // False when no shelf has room: the picture then takes a texture of its own.
    bool Allocate(int32_t width, int32_t height, PlinthRectangleT<int32_t>& place);
    void Release(const PlinthRectangleT<int32_t>& place);

    const SmartPtr<Texture2DRenderTarget>& GetTexture() const { return m_texture; }

private:
    struct Shelf
    {
        int32_t top = 0;
        int32_t height = 0;
        int32_t used = 0;
        int32_t live = 0;
    };

    SmartPtr<Texture2DRenderTarget> m_texture;
    std::vector<Shelf> m_shelves;
    int32_t m_nextTop = 0;
};
} // namespace Plinth
