/*
 * Packs pictures into one square texture on horizontal shelves. Allocate picks the lowest shelf
 * that fits or opens a new one after the last, and Release counts pictures out until a shelf is
 * empty and can be filled from the left again. Each successful Allocate is paired with one Release
 * of the same place, whose top identifies the shelf.
 */
#include "engine/ui/core/ui_render_target_atlas.h"

namespace Plinth
{
namespace
{
// Shelf heights are rounded up to this, so texts of nearly one size share shelves.
constexpr int32_t c_shelfStep = 8;
} // namespace

UIRenderTargetAtlas::UIRenderTargetAtlas(const SmartPtr<Texture2DRenderTarget>& texture) : m_texture(texture)
{
    m_shelves.reserve(c_size / c_shelfStep);
}

bool UIRenderTargetAtlas::Allocate(int32_t width, int32_t height, PlinthRectangleT<int32_t>& place)
{
    constexpr int32_t c_gap = UIRenderTargetAtlas::c_gap;
    if (width < 1 || height < 1 || width + c_gap > c_size || height + c_gap > c_size)
        return false;
    const int32_t needed = height + c_gap;
    Shelf* best = nullptr;
    for (Shelf& shelf : m_shelves)
    {
        // A shelf far taller than the picture would waste the rows above it.
        if (shelf.height < needed || shelf.height > 2 * needed || shelf.used + width + c_gap > c_size)
            continue;
        if (best == nullptr || shelf.height < best->height)
            best = &shelf;
    }
    if (best == nullptr)
    {
        // A picture 20 high needs 21 rows with the gap and gets a shelf of 24.
        const int32_t shelfHeight = (needed + c_shelfStep - 1) / c_shelfStep * c_shelfStep;
        if (m_nextTop + shelfHeight > c_size)
            return false;
        Shelf shelf;
        shelf.top = m_nextTop;
        shelf.height = shelfHeight;
        m_nextTop += shelfHeight;
        m_shelves.push_back(shelf);
        best = &m_shelves.back();
    }
    place = PlinthRectangleT<int32_t>(best->used, best->top, best->used + width, best->top + height);
    best->used += width + c_gap;
    ++best->live;
    return true;
}

void UIRenderTargetAtlas::Release(const PlinthRectangleT<int32_t>& place)
{
    for (Shelf& shelf : m_shelves)
    {
        if (shelf.top != place.top)
            continue;
        // Room freed in the middle of a shelf stays unused until its last picture goes; the shelf
        // then keeps its top and height.
        if (shelf.live > 0 && --shelf.live == 0)
            shelf.used = 0;
        return;
    }
}
} // namespace Plinth
