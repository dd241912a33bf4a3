/*
 * Turns a touch heat map into a small RGBA texture, one texel per cell, and draws it stretched
 * over a rectangle. Draw asks UpdateTexture for the texture, which runs BuildPixels when the map
 * was exchanged or no texture is held. The map is kept as a plain pointer, so it has to outlive
 * its use here or be dropped with Release.
 */
#include "engine/ui/core/heat_map_texture_container.h"

#include "engine/image/memory_block_texture_source.h"
#include "engine/render/texture.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/touch_heat_map.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace Lattice
{
namespace Analytics
{
void HeatMapTextureContainer::SetHeatMap(const TouchHeatMap* map)
{
    // Setting the same map again does not mark the texture for rebuilding.
    if (map == m_heatMap)
        return;
    m_heatMap = map;
    m_dirty = true;
}

void HeatMapTextureContainer::Release()
{
    m_heatMap = nullptr;
    m_container.m_texture = SmartPtr<Texture>();
    m_pixels.clear();
    // clear keeps the capacity, so this asks for the memory to be given back.
    m_pixels.shrink_to_fit();
    m_dirty = true;
}

void HeatMapTextureContainer::BuildPixels(const TouchHeatMap& map, std::vector<uint8_t>& pixels)
{
    const std::vector<float>& values = map.GetValues();
    // Zeroes all four bytes of a cell, so cells skipped below stay fully transparent.
    pixels.assign(values.size() * 4, 0);
    const float largest = map.GetMaxValue();
    // Written as a negation so that NaN is caught too; it also keeps the division below from
    // dividing by zero.
    if (!(largest > 0.0f))
        return;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float heat = values[i] / largest;
        if (!(heat > 0.0f))
            continue;
        // Blue for the quiet cells, green halfway, red for the busiest; a cell touched at all
        // stays visible over the screen.
        const float r = std::clamp(heat * 2.0f - 1.0f, 0.0f, 1.0f);
        const float g = 1.0f - std::fabs(heat * 2.0f - 1.0f);
        const float b = std::clamp(1.0f - heat * 2.0f, 0.0f, 1.0f);
        // A heat of 0.25 gives red 0, green 0.5 and blue 0.5, stored as 0, 128, 128 with alpha
        // 104. A heat of 1 gives 255, 0, 0 with alpha 224.
        uint8_t* pixel = &pixels[i * 4];
        pixel[0] = static_cast<uint8_t>(std::lround(r * 255.0f));
        pixel[1] = static_cast<uint8_t>(std::lround(g * 255.0f));
        pixel[2] = static_cast<uint8_t>(std::lround(b * 255.0f));
        pixel[3] = static_cast<uint8_t>(std::lround(64.0f + heat * 160.0f));
    }
}

bool HeatMapTextureContainer::UpdateTexture()
{
    // The texture is tested as well as the flag, so a failed load is tried again on the next draw
    // although m_dirty is already cleared.
    if (!m_dirty && m_container.m_texture)
        return true;
    m_dirty = false;
    BuildPixels(*m_heatMap, m_pixels);
    TextureInfo::DataInfo info;
    info.m_pixelFormat = TextureInfo::PixelFormat{TextureInfo::Compression::CMP_RAW,
                                                  {0, 0x30},
                                                  {{8, TextureInfo::ChannelDescription::CT_A},
                                                   {8, TextureInfo::ChannelDescription::CT_B},
                                                   {8, TextureInfo::ChannelDescription::CT_G},
                                                   {8, TextureInfo::ChannelDescription::CT_R}}};
    info.m_width = m_heatMap->GetWidth();
    info.m_height = m_heatMap->GetHeight();
    info.m_mipmaps = 1;
    info.m_imageWidth = m_heatMap->GetWidth();
    info.m_imageHeight = m_heatMap->GetHeight();
    SmartPtr<TextureSource> source(new MemoryBlockTextureSource(
        info, m_pixels.data(), static_cast<uint32_t>(m_pixels.size()), true, "UIManager.heatMap"));
    SmartPtr<Texture2D> texture = Texture2D::Load(source, 1, Texture::Scale, true);
    if (texture)
    {
        // One crisp square per cell, and no cell bleeding over the opposite edge.
        texture->m_wrapS = 1;
        texture->m_wrapT = 1;
        texture->m_samplerChanged = true;
        texture->SetFilter(TextureSamplerSettings::TEXTURE_FILTER_NEAREST, TextureSamplerSettings::TEXTURE_FILTER_NEAREST);
    }
    m_container.m_texture = SmartPtr<Texture>(texture);
    return static_cast<bool>(m_container.m_texture);
}

void HeatMapTextureContainer::Draw(VertBatchLayer* layer, const PlinthRectangleT<float>& bounds)
{
    // The null check has to come before UpdateTexture, which dereferences the map.
    if (layer == nullptr || m_heatMap == nullptr || !UpdateTexture())
        return;
    const float l = bounds.left;
    const float t = bounds.top;
    const float r = bounds.right;
    const float b = bounds.bottom;
    const VertBatchVertex corners[4] = {
        {l, t, 0.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f},
        {r, t, 0.0f, 1.0f, 0.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f},
        {r, b, 0.0f, 1.0f, 1.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f},
        {l, b, 0.0f, 0.0f, 1.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f},
    };
    // Two triangles share the diagonal from top left to bottom right. White corners leave the
    // texture's colours unchanged.
    const VertBatchVertex triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    layer->AddTriangles(triangles, 6, &m_container, nullptr, nullptr, VERTBATCH_BLEND_ALPHA, 0);
}
} // namespace Analytics
} // namespace Lattice
} // namespace Plinth
