#pragma once

#include "engine/core/plinth_rectangle.h"
#include "engine/render/game_texture_container.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class VertBatchLayer;

namespace Lattice
{
namespace Analytics
{
class TouchHeatMap;

// The picture of one heat map: its cells coloured from clear (nothing) through blue and green to
// red (the busiest cell), stretched over a rectangle of the screen. The texture is remade on the
// first draw after the map changed, so recording costs nothing while nobody looks. Render thread.
class HeatMapTextureContainer
{
public:
    HeatMapTextureContainer() = default;
    HeatMapTextureContainer(const HeatMapTextureContainer&) = delete;
    HeatMapTextureContainer& operator=(const HeatMapTextureContainer&) = delete;

    void SetDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }
    // Not owned; null shows nothing. The caller clears it before the map goes.
    void SetHeatMap(const TouchHeatMap* map);
    const TouchHeatMap* GetHeatMap() const { return m_heatMap; }
    // Adds the map's two triangles to the layer; nothing without a map or a texture.
    void Draw(VertBatchLayer* layer, const PlinthRectangleT<float>& bounds);
    void Release();

    // Red, green, blue, alpha bytes, row by row from the top, one pixel per cell.
    static void BuildPixels(const TouchHeatMap& map, std::vector<uint8_t>& pixels);

private:
    bool UpdateTexture();

    const TouchHeatMap* m_heatMap = nullptr;
    bool m_dirty = true;
    GameTextureContainer m_container;
    std::vector<uint8_t> m_pixels;
};
} // namespace Analytics
} // namespace Lattice
} // namespace Plinth
