/*
 * Collects 2D geometry in one shared vertex array and merges geometry of equal state into common
 * draw calls. A VertBatchBase owns the vertices and the layers; a layer's draw calls hold 16-bit
 * indices into that array. The Add methods find or make a call, append vertices, write rebased
 * indices and mark the batch dirty. Draw sorts a layer's calls by sub-layer and passes them to the
 * owner, where VertBatch_GLES2 uploads a dirty batch, all layers together, before drawing. A
 * layer's Clear drops its indices but leaves the vertex count alone; VertBatchBase::Clear resets
 * both.
 */
#include "engine/render/vertex_batch_layer.h"

#include "engine/core/string_format.h"
#include "engine/render/display_manager.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect.h"
#include "engine/render/effect_property.h"
#include "engine/render/gl_calls.h"
#include "engine/render/gpu_debugging.h"
#include "engine/render/rendering_statistic_data.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/ui_convex_hull.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace
{
// Only plain 2D textures are Texture2D, which is what a texture property holds.
SmartPtr<Texture2D> _AsTexture2D(Texture* texture)
{
    // The downcast below is unchecked, so the type tag has to rule out other kinds first. Null and
    // non-2D textures both yield an empty pointer.
    if (texture == nullptr || texture->m_dataInfo.m_textureType != TextureInfo::TEXTURE_TYPE_2D)
        return SmartPtr<Texture2D>();
    return SmartPtr<Texture2D>(static_cast<Texture2D*>(texture));
}

// The atlas page a container's geometry is drawn from, null when it draws no page. Two containers
// that answer the same texture but sit on different pages draw different pixels, so the page is
// part of a draw call's key as well.
const TextureAtlasPage* _AtlasPageOf(const GameTextureContainer* container)
{
    if (container == nullptr || container->m_type != GameTextureContainer::TYPE_TEXTURE ||
        container->m_atlasRec == nullptr)
        return nullptr;
    return TextureAtlasPage::Of(*container->m_atlasRec);
}

// Effects match by identity or by the name hash of their current effect. Two different containers
// without a current effect do not match, and null matches only null.
bool _SameEffect(const DrawEffectContainer* a, const DrawEffectContainer* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || !a->m_currentEffect || !b->m_currentEffect)
        return false;
    return a->m_currentEffect->GetNameHash() == b->m_currentEffect->GetNameHash();
}

// A mode without a case leaves the display's blend state as the previous call set it. The two
// alpha modes set identical state here, yet they still count as different modes when draw calls
// are merged.
void _SetBlendState(int32_t mode)
{
    using DM = DisplayManager;
    DM* display = DM::GetInstance();
    switch (mode)
    {
    case VERTBATCH_BLEND_ADDITIVE:
        display->SetAlphaBlend(true);
        display->SetSrcDestBlend(DM::BLEND_SRC_ALPHA, DM::BLEND_ONE, DM::BLEND_ZERO, DM::BLEND_ONE);
        break;
    case VERTBATCH_BLEND_ALPHA:
    case VERTBATCH_BLEND_ALPHA_SEPARATE:
        display->SetAlphaBlend(true);
        display->SetSrcDestBlend(DM::BLEND_SRC_ALPHA, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA,
                                 DM::BLEND_ONE);
        break;
    case VERTBATCH_BLEND_OPAQUE:
        display->SetAlphaBlend(false);
        break;
    case VERTBATCH_BLEND_PREMULTIPLIED:
        display->SetAlphaBlend(true);
        display->SetSrcDestBlend(DM::BLEND_ONE, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA, DM::BLEND_ONE);
        break;
    case VERTBATCH_BLEND_MULTIPLY:
        display->SetAlphaBlend(true);
        display->SetSrcDestBlend(DM::BLEND_DEST_COLOUR, DM::BLEND_INV_SRC_ALPHA, DM::BLEND_SRC_ALPHA,
                                 DM::BLEND_ZERO);
        break;
    case VERTBATCH_BLEND_MULTIPLY_ADD:
        display->SetAlphaBlend(true);
        display->SetSrcDestBlend(DM::BLEND_DEST_COLOUR, DM::BLEND_ONE, DM::BLEND_DEST_COLOUR, DM::BLEND_ONE);
        break;
    default:
        break;
    }
}

// Indexed by layer index modulo 17, so the number of rows and the divisor in GetDebugLayerColour
// must change together.
const uint8_t c_debugLayerColours[17][3] = {
    {255, 0, 0},     {0, 255, 0},     {255, 255, 255}, {0, 0, 255},     {255, 255, 0},   {0, 255, 255},
    {255, 0, 255},   {0, 100, 100},   {64, 12, 200},   {255, 128, 128}, {128, 255, 128}, {128, 128, 255},
    {255, 255, 128}, {128, 255, 255}, {255, 128, 255}, {128, 255, 64},  {64, 128, 255},
};
} // namespace

// Turns a container's blend kind into a batch mode. No container counts as kind 1, alpha; a kind
// outside 1 to 3, including 0, draws opaque.
VertBatchBlendMode VertBatchBlendModeFromContainer(const GameTextureContainer* container)
{
    const uint32_t kind = container != nullptr ? container->m_blendKind : 1u;
    switch (kind)
    {
    case 1:
        return VERTBATCH_BLEND_ALPHA;
    case 2:
        return VERTBATCH_BLEND_ADDITIVE;
    case 3:
        return VERTBATCH_BLEND_PREMULTIPLIED;
    default:
        return VERTBATCH_BLEND_OPAQUE;
    }
}

// ---------------------------------------------------------------------------------------------
// VertBatchTexture

int32_t VertBatchTexture::GetWidth() const
{
    // An atlas record takes precedence: the size is that of the texture's own rectangle, not that
    // of the page it sits on.
    return m_atlasRec != nullptr ? static_cast<int32_t>(m_atlasRec->m_width) : static_cast<int32_t>(m_width);
}

int32_t VertBatchTexture::GetHeight() const
{
    return m_atlasRec != nullptr ? static_cast<int32_t>(m_atlasRec->m_height)
                                 : static_cast<int32_t>(m_height);
}

// For an atlased texture this is the whole page's texture. A record without a page gives null and
// does not fall back to m_texture.
SmartPtr<Texture> VertBatchTexture::GetUploadableTexture() const
{
    if (m_atlasRec != nullptr)
    {
        if (m_atlasRec->m_page == nullptr)
            return SmartPtr<Texture>();
        return SmartPtr<Texture>(TextureAtlasPage::Of(*m_atlasRec)->GetTexture().GetPtr());
    }
    return m_texture;
}

// ---------------------------------------------------------------------------------------------
// VertBatchLayer::DrawCall

VertBatchLayer::DrawCall::DrawCall(const GameTextureContainer* textureContainer,
                                   DrawEffectContainer* effectContainer,
                                   StlPoolAllocatorStructs::SharedData* indexPool)
    : m_textureContainer(textureContainer), m_effectContainer(effectContainer),
      m_indices(IndexAllocator(indexPool))
{
}

// Copies the container's present texture into the effect's diffuse property. It needs the effect,
// the property and the container, and does nothing if one is missing; a texture that is not plain
// 2D sets the property to null.
void VertBatchLayer::DrawCall::UpdateProps()
{
    if (m_effectContainer == nullptr || m_diffuseMapProperty == nullptr || m_textureContainer == nullptr)
        return;
    const SmartPtr<Texture> texture = m_textureContainer->GetTexture();
    m_diffuseMapProperty->TrySetValue<SmartPtr<Texture2D>>(_AsTexture2D(texture.GetPtr()));
}

// ---------------------------------------------------------------------------------------------
// VertBatchLayer

VertBatchLayer::VertBatchLayer(VertBatchBase* owner)
    : m_indexPool(new StlPoolAllocatorStructs::SharedData(4096u, true)), m_owner(owner)
{
    // The layer's own reference keeps the pool alive between draw calls.
    m_indexPool->AddRef();
    m_drawCalls.reserve(20);
}

// The index lists draw their storage from m_indexPool, so the calls and their vector are released
// before the layer gives up its reference to the pool.
VertBatchLayer::~VertBatchLayer()
{
    m_drawCalls.clear();
    m_drawCalls.shrink_to_fit();
    m_indexPool->DropRef();
}

// The owner's vertices stay in place, because other layers may have indices into the same array.
void VertBatchLayer::Clear()
{
    m_drawCalls.clear();
    m_hulls.clear();
}

// Returns a call whose line flag, sub-layer, blend mode, effect, atlas page and texture all match,
// or appends a new one. Geometry that joins an existing call is drawn with that call's containers.
// The reference points into m_drawCalls, so it holds only until the next call is appended or the
// layer is cleared.
VertBatchLayer::DrawCall& VertBatchLayer::GetDrawingCall(const GameTextureContainer* texture,
                                                         DrawEffectContainer* effect, int blendMode,
                                                         int subLayer, bool lines)
{
    const SmartPtr<Texture> wanted = texture != nullptr ? texture->GetTexture() : SmartPtr<Texture>();
    const TextureAtlasPage* page = _AtlasPageOf(texture);
    // The search runs from the newest call through all of them, so geometry can join a call older
    // than the last. Adding textures A, B, A in one sub-layer gives two calls, with both A pieces
    // drawn before B; a differing sub-layer is what fixes the order.
    for (size_t i = m_drawCalls.size(); i-- > 0;)
    {
        DrawCall& call = m_drawCalls[i];
        if (call.m_lines != lines || call.m_subLayer != subLayer || call.m_blendMode != blendMode)
            continue;
        if (!_SameEffect(call.m_effectContainer, effect))
            continue;
        if (_AtlasPageOf(call.m_textureContainer) != page)
            continue;
        if (call.m_textureContainer == texture)
            return call;
        const SmartPtr<Texture> has =
            call.m_textureContainer != nullptr ? call.m_textureContainer->GetTexture() : SmartPtr<Texture>();
        // Different containers may share a call when they resolve to the same texture object. Two
        // null textures also compare equal, so untextured containers merge.
        if (has.GetPtr() == wanted.GetPtr())
            return call;
    }

    m_drawCalls.emplace_back(texture, effect, m_indexPool);
    DrawCall& call = m_drawCalls.back();
    if (effect != nullptr)
        call.m_diffuseMapProperty = effect->m_propertyList.GetProperty("DiffuseMap");
    // Runs after the property lookup above, since without m_diffuseMapProperty it would return at
    // once.
    call.UpdateProps();
    call.m_subLayer = subLayer;
    call.m_blendMode = blendMode;
    call.m_lines = lines;
    return call;
}

// Rewrites texture coordinates in place, so it must run once per appended vertex; a second pass
// would squeeze them into the atlas rectangle again. A texture outside an atlas keeps the
// coordinates it was given.
void VertBatchLayer::CalcUVs(VertBatchVertex* vertices, int count, const GameTextureContainer* texture) const
{
    if (vertices == nullptr || count <= 0 || texture == nullptr ||
        texture->m_type != GameTextureContainer::TYPE_TEXTURE)
        return;
    if (const TextureAtlasRec* rec = texture->m_atlasRec)
    {
        const float width = rec->m_uMax - rec->m_uMin;
        const float height = rec->m_vMax - rec->m_vMin;
        for (int i = 0; i < count; ++i)
        {
            // Maps 0 to 1 onto the record's rectangle: with m_uMin 0.5 and m_uMax 0.75, a u of 0.5
            // becomes 0.5 + 0.25 * 0.5 = 0.625.
            vertices[i].u = rec->m_uMin + width * vertices[i].u;
            vertices[i].v = rec->m_vMin + height * vertices[i].v;
        }
        return;
    }
    if (!texture->m_texture)
    {
        // With neither atlas record nor texture, all the vertices take the owner's default
        // coordinate.
        const _Vector2<float>& uv = m_owner->m_defaultUV;
        for (int i = 0; i < count; ++i)
        {
            vertices[i].u = uv.x;
            vertices[i].v = uv.y;
        }
    }
}

// Copies the vertices to the end of the shared array and finishes them there, leaving the caller's
// data untouched. Returns the index of the first one, or -1 with nothing changed when 16-bit
// indices could not reach them all. Callers check CanAddVertices first, because the array's
// capacity is not tested here.
int VertBatchLayer::_AppendVertices(const VertBatchVertex* vertices, int count,
                                    const GameTextureContainer* texture, DrawEffectContainer* effect,
                                    const _Matrix44<float>* matrix)
{
    VertBatchBase& owner = *m_owner;
    // Every index of the add must fit 16 bits, not only the first.
    if (owner.m_vertexCount + static_cast<int64_t>(count) > VertBatchBase::c_indexableVertices)
        return -1;
    const int base = owner.m_vertexCount;
    VertBatchVertex* out = owner.m_vertices + base;
    std::memcpy(out, vertices, sizeof(VertBatchVertex) * static_cast<size_t>(count));
    if (matrix != nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            // Only positions are transformed; normals stay as they were supplied.
            const _Vector3<float> p = matrix->TransformPoint(_Vector3<float>(out[i].x, out[i].y, out[i].z));
            out[i].x = p.x;
            out[i].y = p.y;
            out[i].z = p.z;
        }
    }
    // The count moves on only after the copy, and the high-water mark follows it.
    // VertBatchBase::Clear resets the count but keeps the mark.
    owner.m_vertexCount = base + count;
    owner.m_highWaterMark = std::max(owner.m_highWaterMark, owner.m_vertexCount);

    CalcUVs(out, count, texture);

    if (effect != nullptr)
    {
        for (const std::pair<int32_t, float*>& value : effect->m_perVertexValues)
        {
            // Three slots (the normal) carry per-vertex values; a stream beyond them would write
            // into the next vertex.
            if (value.second == nullptr || value.first < 0 || value.first > 2)
                continue;
            const float v = *value.second;
            // Slots 0, 1 and 2 are nx, ny and nz. The value replaces the supplied normal component
            // on every vertex of this add.
            for (int i = 0; i < count; ++i)
                (&out[i].nx)[value.first] = v;
        }
    }
    return base;
}

// Takes an unindexed list, three vertices to a triangle. A remainder is appended but never
// indexed: 7 vertices give 2 triangles and 6 indices.
void VertBatchLayer::AddTriangles(const VertBatchVertex* vertices, int count,
                                  const GameTextureContainer* texture, DrawEffectContainer* effect,
                                  const _Matrix44<float>* matrix, int blendMode, int subLayer)
{
    if (vertices == nullptr || count <= 0 || !m_owner->CanAddVertices(count))
        return;
    // Resolved before the lookup, because calls store and compare the concrete mode.
    if (blendMode == VERTBATCH_BLEND_FROM_CONTAINER)
        blendMode = VertBatchBlendModeFromContainer(texture);
    DrawCall& call = GetDrawingCall(texture, effect, blendMode, subLayer, false);
    const int base = _AppendVertices(vertices, count, texture, effect, matrix);
    if (base < 0)
        return;
    const int triangles = count / 3;
    const size_t start = call.m_indices.size();
    call.m_indices.resize(start + static_cast<size_t>(triangles) * 3);
    unsigned short* out = call.m_indices.data() + start;
    for (int t = 0; t < triangles; ++t)
    {
        // The last two corners are swapped, which reverses the winding: with a base of 30 the
        // first triangle is 30, 32, 31. AddIndexedTriangles and AddTriFan keep the order they are
        // given.
        const unsigned short first = static_cast<unsigned short>(base + 3 * t);
        out[0] = first;
        out[1] = static_cast<unsigned short>(first + 2);
        out[2] = static_cast<unsigned short>(first + 1);
        out += 3;
    }
    // Makes the next RebuildVBO upload the new vertices and indices; without it the call would
    // draw from the previous upload.
    m_owner->m_dirty = true;
}

// Takes indices relative to the given vertices and keeps their winding. They are all checked
// before anything is stored, so a bad one rejects the whole add. With an indexCount of 0 the
// vertices are still appended, but nothing refers to them.
void VertBatchLayer::AddIndexedTriangles(const VertBatchVertex* vertices, int count,
                                         const unsigned short* indices, int indexCount,
                                         const GameTextureContainer* texture, DrawEffectContainer* effect,
                                         const _Matrix44<float>* matrix, int blendMode, int subLayer)
{
    if (vertices == nullptr || count <= 0 || !m_owner->CanAddVertices(count))
        return;
    if (indexCount > 0 && indices == nullptr)
        return;
    // An index past the given vertices would draw whatever follows them in the batch, or read past
    // the uploaded buffer.
    for (int i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= count)
            return;
    }
    if (blendMode == VERTBATCH_BLEND_FROM_CONTAINER)
        blendMode = VertBatchBlendModeFromContainer(texture);
    DrawCall& call = GetDrawingCall(texture, effect, blendMode, subLayer, false);
    const int base = _AppendVertices(vertices, count, texture, effect, matrix);
    if (base < 0)
        return;
    if (indexCount > 0)
    {
        const size_t start = call.m_indices.size();
        call.m_indices.resize(start + static_cast<size_t>(indexCount));
        unsigned short* out = call.m_indices.data() + start;
        // Rebases onto the shared array: with a base of 100, local index 2 becomes 102.
        for (int i = 0; i < indexCount; ++i)
            out[i] = static_cast<unsigned short>(base + indices[i]);
    }
    m_owner->m_dirty = true;
}

// Expands a fan around the first vertex into separate triangles, so it can share a call with other
// triangle lists. Fewer than three vertices add nothing.
void VertBatchLayer::AddTriFan(const VertBatchVertex* vertices, int count,
                               const GameTextureContainer* texture, DrawEffectContainer* effect,
                               const _Matrix44<float>* matrix, int blendMode, int subLayer)
{
    if (vertices == nullptr || count < 3 || !m_owner->CanAddVertices(count))
        return;
    if (blendMode == VERTBATCH_BLEND_FROM_CONTAINER)
        blendMode = VertBatchBlendModeFromContainer(texture);
    DrawCall& call = GetDrawingCall(texture, effect, blendMode, subLayer, false);
    const int base = _AppendVertices(vertices, count, texture, effect, matrix);
    if (base < 0)
        return;
    const size_t start = call.m_indices.size();
    call.m_indices.resize(start + static_cast<size_t>(count - 2) * 3);
    unsigned short* out = call.m_indices.data() + start;
    // Five vertices give count - 2 = 3 triangles and 9 indices: (0, 1, 2), (0, 2, 3) and (0, 3,
    // 4), each offset by base.
    for (int k = 0; k <= count - 3; ++k)
    {
        out[0] = static_cast<unsigned short>(base);
        out[1] = static_cast<unsigned short>(base + k + 1);
        out[2] = static_cast<unsigned short>(base + k + 2);
        out += 3;
    }
    m_owner->m_dirty = true;
}

// Chooses the texture to bind. Produced containers supply their own; for atlased ones the page's
// texture comes first, with the container's texture as the fallback. Other container types draw
// untextured.
SmartPtr<Texture> VertBatchLayer::_DrawTexture(const DrawCall& call)
{
    const GameTextureContainer* container = call.m_textureContainer;
    if (container == nullptr)
        return SmartPtr<Texture>();
    if (container->m_type == GameTextureContainer::TYPE_PRODUCED)
        return container->GetTexture();
    if (container->m_type != GameTextureContainer::TYPE_TEXTURE)
        return SmartPtr<Texture>();
    const TextureAtlasRec* rec = container->m_atlasRec;
    const TextureAtlasPage* page = rec != nullptr ? TextureAtlasPage::Of(*rec) : nullptr;
    if (page != nullptr)
    {
        const SmartPtr<Texture2D> texture = page->GetTexture();
        if (texture)
            return SmartPtr<Texture>(texture.GetPtr());
    }
    return container->GetTexture();
}

// Draws the layer's calls in ascending sub-layer order and leaves the display in ordinary alpha
// blending. With clear set, the calls and hulls are dropped afterwards; otherwise the same
// geometry can be drawn again.
void VertBatchLayer::Draw(bool clear)
{
    GPUDebugging::BeginEventGroup(0, "VertBatchLayer::Draw");
    if (m_drawCalls.empty())
    {
        // The event group is already open, so the early return has to close it as well.
        GPUDebugging::EndEventGroup();
        return;
    }
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetDrawColour(Colour::White);

    // Nearly always in order already, and a few dozen calls at most: an insertion sort keeps equal
    // sub-layers in the order they were drawn, as a stable sort would, without the heap buffer
    // std::stable_sort takes each time it runs.
    const auto bySubLayer = [](const DrawCall& a, const DrawCall& b) { return a.m_subLayer < b.m_subLayer; };
    for (auto next = m_drawCalls.begin(); next != m_drawCalls.end(); ++next)
    {
        // upper_bound lands behind calls of equal sub-layer, which keeps the sort stable. For
        // sub-layers 0, 2, 1 the last call is placed before the 2, and the rotate gives 0, 1, 2. A
        // call carries its m_firstIndex along, so sorting needs no new upload.
        const auto place = std::upper_bound(m_drawCalls.begin(), next, *next, bySubLayer);
        if (place != next)
            std::rotate(place, next, next + 1);
    }

    // Paints every vertex of the batch, not just this layer's, because vertices do not record
    // which layer they belong to. The colours already in the array are overwritten, and the upload
    // has to happen before this layer's calls are drawn.
    if (m_owner->m_debugLayerColours)
    {
        const Colour colour = GetDebugLayerColour(m_layerIndex);
        const uint32_t argb = colour.PlatformColour();
        const float r = static_cast<float>((argb >> 16) & 0xFFu);
        const float g = static_cast<float>((argb >> 8) & 0xFFu);
        const float b = static_cast<float>(argb & 0xFFu);
        for (int i = 0; i < m_owner->m_vertexCount; ++i)
        {
            VertBatchVertex& v = m_owner->m_vertices[i];
            v.r = r;
            v.g = g;
            v.b = b;
            v.a = 255.0f;
        }
        m_owner->m_dirty = true;
        m_owner->RebuildVBO();
    }

    int64_t triangles = 0;
    int64_t draws = 0;
    for (DrawCall& call : m_drawCalls)
    {
        if (call.m_indices.empty())
            continue;
        // Called for each draw call, but the work is done once: after the first pass the batch is
        // no longer dirty and the buffers are bound.
        m_owner->BeginRenderingDrawLayer();
        _SetBlendState(call.m_blendMode);
        // Held in a smart pointer so that the texture stays referenced while the call is drawn.
        const SmartPtr<Texture> texture = _DrawTexture(call);
        GPUDebugging::BeginEventGroup(0, "VertBatchLayer::Draw::ACall");
        // DrawADrawCall adds to these counters, so they restart at zero for each pass over a call
        // that is kept and drawn again.
        call.m_draws = 0;
        call.m_triangles = 0;
        m_owner->DrawADrawCall(call, texture.GetPtr());
        GPUDebugging::EndEventGroup();
        triangles += call.m_triangles;
        draws += call.m_draws;
    }

    m_owner->EndRenderingDrawLayer();
    display->SetAlphaBlend(true);
    display->SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);

    // The totals were gathered in local variables, so clearing the calls here does not lose the
    // statistics reported below.
    if (clear)
        Clear();
    Renderer::RenderingStatisticData& statistics = Renderer::RenderingStatisticData::GetInstance();
    if (statistics.IsEnabled() && triangles > 0)
    {
        statistics.Add(GetProfilingName(), "Triangles", triangles);
        statistics.Add(GetProfilingName(), "DrawCalls", draws);
    }
    GPUDebugging::EndEventGroup();
}

// Tests bounding boxes against the recorded hulls. True means a possible overlap: beyond eight
// hulls it is returned untested, while exactly eight are still compared one by one.
bool VertBatchLayer::CollidesWithHull(const Lattice::Clipping::UIConvexHull& hull) const
{
    if (m_hulls.empty())
        return false;
    // Past this many the tests cost more than the overdraw they would save.
    if (m_hulls.size() > 8)
        return true;
    for (const Lattice::Clipping::UIConvexHull* recorded : m_hulls)
    {
        if (recorded != nullptr && Lattice::Clipping::OverlapTestAABB(hull, *recorded))
            return true;
    }
    return false;
}

// Stores the pointer only, so the hull must stay alive until the layer is cleared. A null is
// accepted and skipped by CollidesWithHull.
void VertBatchLayer::AddHull(const Lattice::Clipping::UIConvexHull* hull)
{
    m_hulls.push_back(hull);
}

// Taken from the owner on first use and kept, so statistics from all layers of a batch are filed
// under one name.
const AsciiString& VertBatchLayer::GetProfilingName()
{
    if (m_profilingName.IsEmpty() && m_owner != nullptr)
        m_profilingName = m_owner->GetProfilingName();
    return m_profilingName;
}

Colour VertBatchLayer::GetDebugLayerColour(int32_t layerIndex)
{
    // The remainder keeps the sign of the index: 18 gives slot 1, while -1 gives -1 and falls
    // through to white.
    const int32_t slot = layerIndex % 17;
    if (slot < 0)
        return Colour::White;
    const uint8_t* rgb = c_debugLayerColours[slot];
    return Colour(0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]));
}

// ---------------------------------------------------------------------------------------------
// VertBatchBase

VertBatchBase::VertBatchBase(uint16_t atlasWidth, uint16_t atlasHeight, int maxVertices, unsigned a,
                             unsigned b)
    : VertBatchBase(atlasWidth, atlasHeight, maxVertices, a, b, 0)
{
}

// A negative maxVertices becomes 0, giving a batch that accepts no vertices. The delayed-add count
// is one for this constructor plus one for each further call a derived constructor makes.
VertBatchBase::VertBatchBase(uint16_t atlasWidth, uint16_t atlasHeight, int maxVertices, unsigned a,
                             unsigned b, int32_t extraDelayedAdds)
    : DeviceResource<DisplayManager>(1 + extraDelayedAdds), m_maxVertices(std::max(maxVertices, 0))
{
    CreateTextureAtlas(atlasWidth, atlasHeight, a, b);
    Init();
    AutoInstanceDecrementDelayedAdd();
}

VertBatchBase::~VertBatchBase()
{
    delete[] m_vertices;
    m_vertices = nullptr;
    m_textureAtlas = SmartPtr<TextureAtlas>();
    for (VertBatchLayer* layer : m_layers)
        delete layer;
    m_layers.clear();
}

void VertBatchBase::DeviceLost(DisplayManager*) {}
void VertBatchBase::DeviceReset(DisplayManager*) {}
void VertBatchBase::DrawADrawCall(VertBatchLayer::DrawCall&, Texture*) {}

// Creates the atlas once; later calls keep the existing one and ignore their arguments.
void VertBatchBase::CreateTextureAtlas(uint16_t width, uint16_t height, unsigned a, unsigned b)
{
    if (m_textureAtlas)
        return;
    m_textureAtlas = SmartPtr<TextureAtlas>(
        new TextureAtlas(width, height, b, TextureAtlasTextureMode_ABGR8888, false, a));
}

// Allocates the vertex array at its full, fixed size. It frees an earlier array first, so it may
// run again, but the vertices held until then are lost.
void VertBatchBase::Init()
{
    m_defaultUV = _Vector2<float>(0.0f, 0.0f);
    m_highWaterMark = 0;
    m_indexBuffer.reserve(static_cast<size_t>(m_maxVertices));
    delete[] m_vertices;
    m_vertices = new VertBatchVertex[static_cast<size_t>(m_maxVertices)];
    m_vertexCount = 0;
}

// Layers are emptied along with the count, since indices left behind would refer to vertices that
// the next adds overwrite.
void VertBatchBase::Clear()
{
    for (VertBatchLayer* layer : m_layers)
        layer->Clear();
    m_vertexCount = 0;
    std::fill(std::begin(m_statistics), std::end(m_statistics), 0);
}

// Adds and removes at the back, so each remaining layer's index keeps matching its position.
// Removed layers are deleted, and pointers to them from GetLayer become invalid.
void VertBatchBase::SetNumLayers(int count)
{
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    while (m_layers.size() > wanted)
    {
        delete m_layers.back();
        m_layers.pop_back();
    }
    while (m_layers.size() < wanted)
    {
        VertBatchLayer* layer = new VertBatchLayer(this);
        layer->SetLayerIndex(static_cast<int32_t>(m_layers.size()));
        m_layers.push_back(layer);
    }
}

VertBatchLayer* VertBatchBase::GetLayer(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_layers.size())
        return nullptr;
    return m_layers[static_cast<size_t>(index)];
}

// The comparison is strict: with m_maxVertices at 100 and 96 vertices stored, 3 more fit and 4 are
// refused. The sum is taken in 64 bits so that a large count cannot overflow.
bool VertBatchBase::CanAddVertices(int count) const
{
    return static_cast<int64_t>(m_vertexCount) + count < m_maxVertices;
}

// Built from the object's address on first use, which keeps the statistics of several live batches
// apart.
const AsciiString& VertBatchBase::GetProfilingName()
{
    if (m_profilingName.IsEmpty())
    {
        char text[64];
        StringFormat(text, "VertBatch({0})", static_cast<const void*>(this));
        m_profilingName = AsciiString(text);
    }
    return m_profilingName;
}

// Joins the index lists of all layers into one buffer and records where each call starts, counted
// in indices. Calls of 6, 9 and 3 indices start at 0, 6 and 15.
void VertBatchBase::_PackIndices()
{
    m_indexBuffer.clear();
    for (VertBatchLayer* layer : m_layers)
    {
        for (VertBatchLayer::DrawCall& call : layer->GetDrawCalls())
        {
            call.m_firstIndex = static_cast<uint32_t>(m_indexBuffer.size());
            m_indexBuffer.insert(m_indexBuffer.end(), call.m_indices.begin(), call.m_indices.end());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// VertBatch_GLES2

VertBatch_GLES2::VertBatch_GLES2(uint16_t atlasWidth, uint16_t atlasHeight, int maxVertices, unsigned a,
                                 unsigned b)
    : VertBatchBase(atlasWidth, atlasHeight, maxVertices, a, b, 1)
{
    // The base constructor makes this call once itself; the extra 1 passed to it above accounts
    // for this second one.
    AutoInstanceDecrementDelayedAdd();
}

VertBatch_GLES2::~VertBatch_GLES2()
{
    DeleteVBOS();
}

// Only the GL buffers go; vertices and indices remain in main memory, so the next RebuildVBO can
// create and fill new buffers. DeviceReset therefore has nothing to do.
void VertBatch_GLES2::DeviceLost(DisplayManager*)
{
    DeleteVBOS();
}

void VertBatch_GLES2::DeviceReset(DisplayManager*) {}

void VertBatch_GLES2::DeleteVBOS()
{
    // Makes a repeated call harmless, for example when the destructor runs after DeviceLost.
    if (!m_buffersCreated)
        return;
    glDeleteBuffers(2, m_vertexBuffers);
    glDeleteBuffers(2, m_indexBuffers);
    std::fill(std::begin(m_vertexBuffers), std::end(m_vertexBuffers), 0u);
    std::fill(std::begin(m_indexBuffers), std::end(m_indexBuffers), 0u);
    std::fill(std::begin(m_vertexBytes), std::end(m_vertexBytes), 0u);
    std::fill(std::begin(m_indexBytes), std::end(m_indexBytes), 0u);
    m_buffersCreated = false;
    m_buffersBound = false;
    // Geometry still in the layers must be uploaded again before it is drawn: with no buffer bound,
    // GL would read the index offsets as client memory addresses.
    m_dirty = true;
}

// Uploads the whole batch if it changed since the last upload. Buffer sizes are refreshed either
// way, because VertBatchBase::Clear zeroes the statistics while the buffers keep their storage.
void VertBatch_GLES2::RebuildVBO()
{
    if (m_dirty)
    {
        // The upload switches to the other buffer pair and ends with nothing bound, so
        // BeginRenderingDrawLayer must bind again.
        m_buffersBound = false;
        m_dirty = false;
        if (!m_buffersCreated)
        {
            glGenBuffers(2, m_vertexBuffers);
            glGenBuffers(2, m_indexBuffers);
            std::fill(std::begin(m_vertexBytes), std::end(m_vertexBytes), 0u);
            std::fill(std::begin(m_indexBytes), std::end(m_indexBytes), 0u);
            m_buffersCreated = true;
        }
        // Alternates between 0 and 1, so new data goes into the pair that the latest draws did not
        // use.
        m_currentBuffer ^= 1;
        // Must come before the index size is computed, and it gives each call the m_firstIndex
        // that DrawADrawCall needs.
        _PackIndices();

        const uint32_t vertexBytes = static_cast<uint32_t>(m_vertexCount) * sizeof(VertBatchVertex);
        const uint32_t indexBytes = static_cast<uint32_t>(m_indexBuffer.size() * sizeof(unsigned short));
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[m_currentBuffer]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, m_vertices, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[m_currentBuffer]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, m_indexBuffer.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_vertexBytes[m_currentBuffer] = vertexBytes;
        m_indexBytes[m_currentBuffer] = indexBytes;
        ++m_statistics[STAT_UPLOADS];
        ++m_statistics[STAT_UPLOADS_TOO];
        m_statistics[STAT_VERTEX_BYTES_UPLOADED] += static_cast<int32_t>(vertexBytes);
        m_statistics[STAT_INDEX_BYTES_UPLOADED] += static_cast<int32_t>(indexBytes);
    }
    m_statistics[STAT_VERTEX_BUFFER_BYTES] = static_cast<int32_t>(m_vertexBytes[0] + m_vertexBytes[1]);
    m_statistics[STAT_INDEX_BUFFER_BYTES] = static_cast<int32_t>(m_indexBytes[0] + m_indexBytes[1]);
}

// Rebuilds before testing m_buffersBound, because an upload clears that flag and changes which
// pair is current.
void VertBatch_GLES2::BeginRenderingDrawLayer()
{
    RebuildVBO();
    if (!m_buffersBound)
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[m_currentBuffer]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[m_currentBuffer]);
        m_buffersBound = true;
    }
}

// With a buffer left bound, GL would take later client-memory pointers as offsets into it.
// Resetting the flag makes the next layer bind again.
void VertBatch_GLES2::EndRenderingDrawLayer()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_buffersBound = false;
}

namespace
{
// Describes one float attribute of VertBatchVertex. The offset is relative to the bound array
// buffer, so that buffer must be bound first. A negative location means the program lacks the
// attribute, and it is skipped.
void _AttributePointer(int32_t location, GLint components, uintptr_t offset)
{
    if (location < 0)
        return;
    glVertexAttribPointer(static_cast<GLuint>(location), components, GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(sizeof(VertBatchVertex)),
                          reinterpret_cast<const void*>(offset));
}
} // namespace

// Binds texture and program, points the attributes at the vertex layout and issues one indexed
// draw. It relies on BeginRenderingDrawLayer having bound the buffers and on Draw having set the
// blend state. Without a usable program nothing is drawn or counted, but the texture cleanup still
// runs.
void VertBatch_GLES2::DrawADrawCall(VertBatchLayer::DrawCall& call, Texture* texture)
{
    if (!m_buffersCreated || call.m_indices.empty())
        return;
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    DrawEffectContainer* effect = call.m_effectContainer;
    // The texture is bound on unit 0 for every program, so effects that sample the standard
    // diffuse texture see it as the stock programs do.
    if (texture != nullptr)
        texture->Set();

    GLES2Program* program = nullptr;
    unsigned units = 0;
    if (effect == nullptr || !effect->m_currentEffect)
    {
        // Without an effect, program 0 serves textured calls and program 2 untextured ones.
        if (shaders->BindProgram(texture != nullptr ? 0 : 2))
            ++m_statistics[STAT_PROGRAM_BINDS];
        program = shaders->GetBoundProgram();
    }
    else
    {
        const PROGRAM_INDEX index = effect->m_currentEffect->GetProgramIndex();
        if (shaders->BindProgram(index))
            ++m_statistics[STAT_PROGRAM_BINDS];
        program = shaders->GetBoundProgram();
        // An effect without a program of its own binds nothing; drawing would use a stale program.
        if (program != nullptr && program->GetIndex() != index)
            program = nullptr;
        if (program != nullptr)
        {
            // The returned number of texture units is kept so that they can be unbound after the
            // draw.
            units = UploadEffectProperties(program, effect->m_propertyList, true, texture);
            program->RefreshConstants(false);
        }
    }

    if (program != nullptr)
    {
        // The offsets 0, 36, 12 and 20 are those asserted beside VertBatchVertex; a change to its
        // layout has to be made here too.
        _AttributePointer(program->GetStandardLocation(GLES2Program::IN_POSITION), 3, 0);
        _AttributePointer(program->GetStandardLocation(GLES2Program::IN_NORMAL), 3, 36);
        _AttributePointer(program->GetStandardLocation(GLES2Program::IN_UV), 2, 12);
        _AttributePointer(program->GetStandardLocation(GLES2Program::IN_VERTEXCOLOUR), 4, 20);
        const GLsizei count = static_cast<GLsizei>(call.m_indices.size());
        // m_firstIndex counts indices, while GL expects a byte offset into the bound index buffer:
        // a call starting at index 6 begins at byte 12.
        GL::DrawElements(call.m_lines ? GL_LINES : GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(call.m_firstIndex) * 2u));
        ++m_statistics[STAT_DRAW_CALLS];
        m_statistics[STAT_TRIANGLES] += count / 3;
        m_statistics[STAT_INDICES] += count;
        ++call.m_draws;
        call.m_triangles += count / 3;
    }

    // Unbinds the units used by the effect's properties so that its textures do not carry over
    // into the next call.
    for (unsigned unit = 0; unit < units; ++unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The loop leaves its last unit active; going back to unit 0 lets later texture calls act on
    // the unit they expect.
    if (units > 0)
        glActiveTexture(GL_TEXTURE0);
    if (texture != nullptr)
        texture->UnSet(true);
}
} // namespace Plinth
