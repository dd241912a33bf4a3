#include "engine/render/simple2d_system.h"

#include "engine/core/maths.h"
#include "engine/render/display_manager.h"
#include "engine/render/gl_calls.h"
#include "engine/render/gpu_debugging.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/warm_up_draw_state.h"
#include "engine/render/mesh.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/uv_list_cache.h"
#include "engine/render/vert_batch_vertex.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace Plinth
{
namespace
{
TextureAtlasPageTextureHook g_atlasPageTextureHook = nullptr;

constexpr int c_defaultCapacity = 1000;
// Clip space's x of a warm-up quad meant to change no pixel: the screen spans -1 to 1.
constexpr float c_offScreen = 4.0f;
constexpr GLsizei c_quadVertexStride = static_cast<GLsizei>(sizeof(Simple2DSystem::Quad3DrawingVert));

// Quad records keep the colour with its bytes in the opposite order to Colour's; the swap is its own
// inverse, so the same step stores and restores it.
uint32_t _ReverseColourBytes(uint32_t value)
{
    return __builtin_bswap32(value);
}

// The matrix steps below append to a transform in the row-vector convention: the new operation acts
// after everything the matrix already does.
void RotZ44(_Matrix44<float>& matrix, float sine, float cosine)
{
    for (int row = 0; row < 4; ++row)
    {
        float* r = &matrix.m[row * 4];
        const float c0 = r[0];
        const float c1 = r[1];
        r[0] = c0 * cosine - c1 * sine;
        r[1] = c0 * sine + c1 * cosine;
    }
}

void Scale44(_Matrix44<float>& matrix, float sx, float sy, float sz)
{
    for (int row = 0; row < 4; ++row)
    {
        matrix.m[row * 4] *= sx;
        matrix.m[row * 4 + 1] *= sy;
        matrix.m[row * 4 + 2] *= sz;
    }
}

// Angles in degrees become the tables' 65536ths of a turn, wrapping like a 16-bit value.
unsigned short _AngleIndex(float degreesTimesUnits)
{
    return static_cast<unsigned short>(static_cast<int>(degreesTimesUnits) & 0xFFFF);
}
} // namespace

bool Simple2DSystem::debug_DisableTextureMesh = false;

void SetTextureAtlasPageTextureHook(TextureAtlasPageTextureHook hook)
{
    g_atlasPageTextureHook = hook;
}

SmartPtr<Texture> GetTextureAtlasPageTexture(const TextureAtlasPage* page)
{
    if (page == nullptr)
        return SmartPtr<Texture>();
    if (g_atlasPageTextureHook != nullptr)
        return g_atlasPageTextureHook(page);
    return SmartPtr<Texture>(page->GetTexture());
}

const DepthRange DepthRange::Full{1.0f, 0.0f};

// ---------------------------------------------------------------------------------------------------
// Lists

void Simple2DSystem::DrawCacheList::Init(int capacity)
{
    Destroy();
    if (capacity <= 0)
        return;
    // Value-initialised entries start with no texture and an empty callback holder.
    m_entries = new DrawCache[static_cast<size_t>(capacity)];
}

void Simple2DSystem::DrawCacheList::Destroy()
{
    m_count = 0;
    delete[] m_entries;
    m_entries = nullptr;
}

bool Simple2DSystem::CombinedDrawCacheList::Iterator::_TakesNonOpaque() const
{
    const bool nonOpaqueLeft = m_nonOpaque < m_group->m_nonOpaque.m_count;
    const bool opaqueLeft = m_opaque < m_group->m_opaque.m_count;
    if (!opaqueLeft)
        return true;
    if (!nonOpaqueLeft)
        return false;
    return m_group->m_nonOpaque.m_entries[m_nonOpaque].m_order <
           m_group->m_opaque.m_entries[m_opaque].m_order;
}

const Simple2DSystem::DrawCache& Simple2DSystem::CombinedDrawCacheList::Iterator::operator*() const
{
    return _TakesNonOpaque() ? m_group->m_nonOpaque.m_entries[m_nonOpaque]
                             : m_group->m_opaque.m_entries[m_opaque];
}

Simple2DSystem::CombinedDrawCacheList::Iterator& Simple2DSystem::CombinedDrawCacheList::Iterator::operator++()
{
    if (_TakesNonOpaque())
        ++m_nonOpaque;
    else
        ++m_opaque;
    return *this;
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

Simple2DSystem* Simple2DSystem::GetInstance()
{
    static Simple2DSystem s_instance;
    return &s_instance;
}

void Simple2DSystem::_Init(int count, const int* sizes)
{
    _Destroy();
    m_inFrame = false;
    m_groupCount = count >= 1 ? count + 1 : 3;
    m_groups = new TransformGroup[static_cast<size_t>(m_groupCount)];
    int32_t total = 0;
    for (int32_t i = 0; i < m_groupCount; ++i)
    {
        TransformGroup& group = m_groups[i];
        const bool callerGroup = i < m_groupCount - 1;
        const int capacity = callerGroup && sizes != nullptr && count >= 1 ? sizes[i] : c_defaultCapacity;
        group.m_capacity = capacity > 0 ? capacity : 0;
        group.m_nonOpaque.Init(group.m_capacity);
        group.m_opaque.Init(group.m_capacity);
        total += group.m_capacity;
    }
    m_quadPoolCapacity = total;
    m_triPoolCapacity = total;
    m_quadPool = new QuadDrawingCache[static_cast<size_t>(total)]();
    m_triPool = new TriDrawingCache[static_cast<size_t>(total)]();
    m_quadPoolUsed = 0;
    m_triPoolUsed = 0;
    m_currentGroup = 0;

    // The default group draws a 480 x 320 area centred on the origin, depth -1 to 1000 mapped to 0..1.
    _Matrix43<float> view43;
    _Matrix43<float>::LookAt43(_Vector3<float>(0.0f, 0.0f, 1.0f), _Vector3<float>(0.0f, 1.0f, 0.0f),
                               _Vector3<float>(0.0f, 0.0f, 0.0f), view43);
    _Matrix44<float> view;
    _Matrix43<float>::Copy43To44(view43, view);
    _Matrix44<float> projection = _Matrix44<float>::Identity;
    projection.m[0] = 1.0f / 240.0f;
    projection.m[5] = 1.0f / 160.0f;
    projection.m[10] = 1.0f / 1001.0f;
    projection.m[14] = 1.0f / 1001.0f;
    _Matrix44<float>::Mul44(view, projection, m_groups[m_groupCount - 1].m_matrix);
}

void Simple2DSystem::_Destroy()
{
    for (int32_t i = m_groupCount - 1; i >= 0; --i)
    {
        m_groups[i].m_opaque.Destroy();
        m_groups[i].m_nonOpaque.Destroy();
    }
    delete[] m_groups;
    m_groups = nullptr;
    m_groupCount = 0;
    delete[] m_quadPool;
    m_quadPool = nullptr;
    delete[] m_triPool;
    m_triPool = nullptr;
    m_quadPoolUsed = m_triPoolUsed = 0;
    m_quadPoolCapacity = m_triPoolCapacity = 0;
    m_boundTexture.Clear();
    m_inFrame = false;
}

void Simple2DSystem::_StartFrame()
{
    m_inFrame = true;
    for (int32_t i = 0; i < m_groupCount; ++i)
    {
        TransformGroup& group = m_groups[i];
        group.m_nonOpaque.m_count = 0;
        group.m_opaque.m_count = 0;
        // The default group keeps the matrix _Init built.
        if (i < m_groupCount - 1)
            group.m_matrix = _Matrix44<float>::Identity;
    }
    m_quadPoolUsed = 0;
    m_triPoolUsed = 0;
    m_droppedCount = 0;
}

// ---------------------------------------------------------------------------------------------------
// Queueing

// The lists and pools are sized once by _Init and never written past. A flush in the middle of a
// frame would give the entries drawn early depths that later entries cannot go in front of, so what
// does not fit is dropped instead, and counted so a caller over its budget shows up.
Simple2DSystem::DrawCache* Simple2DSystem::_TakeEntry(TransformGroup& group, bool nonOpaque)
{
    DrawCacheList& list = nonOpaque ? group.m_nonOpaque : group.m_opaque;
    if (list.m_entries == nullptr || list.m_count >= group.m_capacity)
        return nullptr;
    DrawCache* entry = &list.m_entries[list.m_count++];
    entry->m_alphaBlend = nonOpaque ? 1 : 0;
    entry->m_order = static_cast<uint32_t>(group.m_nonOpaque.m_count + group.m_opaque.m_count);
    entry->m_depthFunc = -1;
    entry->m_srcBlend = -1;
    entry->m_destBlend = -1;
    entry->m_kind = DRAWCACHE_TRIANGLES;
    entry->m_meshPart = MESHPART_WHOLE;
    return entry;
}

Simple2DSystem::TransformGroup* Simple2DSystem::_CurrentGroup()
{
    if (m_groups == nullptr || m_currentGroup >= static_cast<uint32_t>(m_groupCount))
        return nullptr;
    return &m_groups[m_currentGroup];
}

void Simple2DSystem::_DrawSprite(const SmartPtr<Texture2D>& texture, const _Vector2<float>& position,
                                 const _Vector2<float>& size, float rotation, float uLeft, float uRight,
                                 float vTop, float vBottom, const Colour& colour,
                                 void (*vertexCallback)(QuadDrawingCache*, Quad3DrawingVert*), int alphaType,
                                 int orderBias, int depthFunc, int srcBlend, int destBlend)
{
    TransformGroup* group = _CurrentGroup();
    if (group == nullptr || m_quadPoolUsed >= m_quadPoolCapacity)
    {
        ++m_droppedCount;
        return;
    }
    const bool opaqueColour = (colour.PlatformColour() >> 24) == 0xFFu;
    bool nonOpaque = false;
    if (alphaType == ALPHA_BLENDED)
        nonOpaque = true;
    else if (alphaType == ALPHA_AUTOMATIC)
        nonOpaque = !opaqueColour || (texture && texture->m_hasAlpha != 0);
    DrawCache* entry = _TakeEntry(*group, nonOpaque);
    if (entry == nullptr)
    {
        ++m_droppedCount;
        return;
    }
    QuadDrawingCache* quad = &m_quadPool[m_quadPoolUsed++];
    entry->m_texture = texture;
    entry->m_order += static_cast<uint32_t>(orderBias == -1 ? 0 : orderBias);
    entry->m_depthFunc = depthFunc;
    entry->m_srcBlend = srcBlend;
    entry->m_destBlend = destBlend;
    entry->m_kind = DRAWCACHE_QUAD;
    entry->m_payload = quad;

    quad->m_x = position.x;
    quad->m_y = position.y;
    quad->m_width = size.x;
    quad->m_height = size.y;
    quad->m_rotation = rotation;
    quad->m_uLeft = uLeft;
    quad->m_uRight = uRight;
    quad->m_vTop = vTop;
    quad->m_vBottom = vBottom;
    quad->m_colour = _ReverseColourBytes(colour.PlatformColour());
    quad->m_vertexCallback = vertexCallback;

    if (debug_DisableTextureMesh || vertexCallback != nullptr || !texture || !texture->HasMesh())
        return;
    entry->m_kind = DRAWCACHE_TEXTURE_MESH;
    // Only the blend is forced by the sprite here; the opaque triangles of its mesh can still go
    // through the opaque pass, front to back, as a second entry sharing the quad record.
    if (!nonOpaque || !opaqueColour || texture->m_meshSplitCount >= texture->m_meshIndices.size())
        return;
    DrawCache* opaque = _TakeEntry(*group, false);
    // Without room for the copy the blended entry keeps the whole mesh, so nothing goes missing.
    if (opaque == nullptr)
        return;
    entry->m_meshPart = MESHPART_LEADING;
    opaque->m_texture = texture;
    opaque->m_order = entry->m_order;
    opaque->m_depthFunc = depthFunc;
    opaque->m_srcBlend = srcBlend;
    opaque->m_destBlend = destBlend;
    opaque->m_kind = DRAWCACHE_TEXTURE_MESH;
    opaque->m_payload = quad;
    opaque->m_meshPart = MESHPART_TRAILING;
}

void Simple2DSystem::_DrawCallback(const Delegate<void(void*)>& callback, void* argument)
{
    TransformGroup* group = _CurrentGroup();
    DrawCache* entry = group != nullptr ? _TakeEntry(*group, true) : nullptr;
    if (entry == nullptr)
    {
        ++m_droppedCount;
        return;
    }
    entry->m_texture.Clear();
    entry->m_kind = DRAWCACHE_CALLBACK;
    entry->m_payload = nullptr;
    entry->m_callback = callback;
    entry->m_callbackArgument = argument;
}

void Simple2DSystem::_QueueTriangles(const QUADCUSTOMVERTEX* vertices, int count, int primType,
                                     bool forceAlpha, const SmartPtr<Texture2D>& texture)
{
    if (vertices == nullptr || count <= 0)
        return;
    TransformGroup* group = _CurrentGroup();
    const bool opaque = !forceAlpha && (!texture || texture->m_hasAlpha == 0);
    DrawCache* entry =
        group != nullptr && m_triPoolUsed < m_triPoolCapacity ? _TakeEntry(*group, !opaque) : nullptr;
    if (entry == nullptr)
    {
        ++m_droppedCount;
        return;
    }
    TriDrawingCache* record = &m_triPool[m_triPoolUsed++];
    record->m_atlasPage = nullptr;
    record->m_worldMatrix = _Matrix44<float>::Identity;
    record->m_vertices = vertices;
    record->m_vertexCount = count;
    record->m_primType = primType;
    entry->m_texture = texture;
    entry->m_payload = record;
}

void Simple2DSystem::_QueueTrianglesAtlasPage(const QUADCUSTOMVERTEX* vertices, int count, int primType,
                                              TextureAtlasPage* page)
{
    if (vertices == nullptr || count <= 0)
        return;
    TransformGroup* group = _CurrentGroup();
    DrawCache* entry =
        group != nullptr && m_triPoolUsed < m_triPoolCapacity ? _TakeEntry(*group, true) : nullptr;
    if (entry == nullptr)
    {
        ++m_droppedCount;
        return;
    }
    TriDrawingCache* record = &m_triPool[m_triPoolUsed++];
    record->m_atlasPage = page;
    record->m_worldMatrix = MatrixManager::m_instance.m_worldStack.GetCurrent();
    record->m_vertices = vertices;
    record->m_vertexCount = count;
    record->m_primType = primType;
    entry->m_texture.Clear();
    entry->m_payload = record;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void Simple2DSystem::_EndFrame(bool split, const DepthRange& range)
{
    GPUDebugging::BeginEventGroup(0, "Simple2DSystem::_EndFrame");
    m_inFrame = false;
    m_boundTexture.Clear();
    m_glTextureCleared = false;
    MatrixManager& matrices = MatrixManager::m_instance;
    for (int32_t i = 0; i < m_groupCount; ++i)
    {
        const TransformGroup& group = m_groups[i];
        if (group.m_nonOpaque.m_count == 0 && group.m_opaque.m_count == 0)
            continue;
        matrices.m_projectionStack.Set(group.m_matrix);
        matrices.m_viewStack.Set(_Matrix44<float>::Identity);
        matrices.m_worldStack.Reset();
        matrices._UploadCurrentMatrices(false);

        DrawStateData state;
        state.m_lastKind = -1;
        if (split)
        {
            if (group.m_opaque.m_count > 0)
            {
                // Front to back, so the depth test rejects hidden pixels early.
                GPUDebugging::BeginEventGroup(0, "Render Opaque");
                DrawCache* first = group.m_opaque.m_entries;
                DrawCache* last = first + group.m_opaque.m_count;
                _DrawCacheList(QuadMeshIndexSelector_Opaque(), group, std::reverse_iterator<DrawCache*>(last),
                               std::reverse_iterator<DrawCache*>(first), state, range);
                GPUDebugging::EndEventGroup();
            }
            if (group.m_nonOpaque.m_count > 0)
            {
                GPUDebugging::BeginEventGroup(0, "Render Non-Opaque");
                DrawCache* first = group.m_nonOpaque.m_entries;
                _DrawCacheList(QuadMeshIndexSelector_Standard(), group, first,
                               first + group.m_nonOpaque.m_count, state, range);
                GPUDebugging::EndEventGroup();
            }
        }
        else
        {
            GPUDebugging::BeginEventGroup(0, "Render Combined");
            _DrawCacheList(
                QuadMeshIndexSelector_Standard(), group, CombinedDrawCacheList::Iterator(&group, 0, 0),
                CombinedDrawCacheList::Iterator(&group, group.m_nonOpaque.m_count, group.m_opaque.m_count),
                state, range);
            GPUDebugging::EndEventGroup();
        }
    }
    if (m_boundTexture)
        m_boundTexture->UnSet(true);
    GPUDebugging::EndEventGroup();
}

template <typename Selector, typename Iterator>
void Simple2DSystem::_DrawCacheList(Selector, const TransformGroup& group, Iterator begin, Iterator end,
                                    DrawStateData& state, const DepthRange& range)
{
    if (begin == end)
        return;
    DisplayManager* display = DisplayManager::GetInstance();
    const DisplayManager::PlinthComparison defaultDepthFunc = display->GetDepthFunc();
    const DisplayManager::PlinthBlendMode defaultSrc = display->GetSrcBlend();
    const DisplayManager::PlinthBlendMode defaultDest = display->GetDestBlend();
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices._UploadCurrentMatrices(false);
    // Quads and meshes are drawn from client-side arrays, which a buffer left bound by other draw code
    // would turn into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The model-space z that lands on a normalised depth d, read off the inverse of the projection.
    _Matrix44<float> projectionView;
    _Matrix44<float>::Mul44(matrices.m_projectionStack.GetCurrent(), matrices.m_viewStack.GetCurrent(),
                            projectionView);
    _Matrix44<float> inverse = _Matrix44<float>::Zero;
    _Matrix44<float>::Inverse(projectionView, inverse);
    const float zFirst = inverse.m[14] + range.first * inverse.m[10];
    const float zSecond = inverse.m[14] + range.second * inverse.m[10];
    const float entries = static_cast<float>(group.m_nonOpaque.m_count + group.m_opaque.m_count);

    _StartWindowPass(zFirst, zSecond, entries);

    for (Iterator it = begin; it != end; ++it)
    {
        const DrawCache& entry = *it;
        // The open window of quads is drawn before anything else's state reaches GL.
        if (entry.m_kind != DRAWCACHE_QUAD && !m_windowQuads.empty())
            _FlushQuadWindow(state);
        const float z = zSecond + (zFirst - zSecond) * (1.0f - static_cast<float>(entry.m_order) / entries);
        const Texture2D* texture = entry.m_texture.GetPtr();
        // A texture of no size has no texel to inset by.
        const float hx = texture != nullptr && texture->GetWidth() != 0 ? 0.5f / texture->GetWidth() : 0.0f;
        const float hy = texture != nullptr && texture->GetHeight() != 0 ? 0.5f / texture->GetHeight() : 0.0f;

        const auto depthFunc = entry.m_depthFunc < 0
                                   ? defaultDepthFunc
                                   : static_cast<DisplayManager::PlinthComparison>(entry.m_depthFunc);
        const auto src = entry.m_srcBlend < 0
                             ? defaultSrc
                             : static_cast<DisplayManager::PlinthBlendMode>(entry.m_srcBlend);
        const auto dest = entry.m_destBlend < 0
                              ? defaultDest
                              : static_cast<DisplayManager::PlinthBlendMode>(entry.m_destBlend);
        // A quad's state reaches GL with its batch.
        if (entry.m_kind != DRAWCACHE_QUAD)
        {
            if (depthFunc != display->GetDepthFunc())
                display->SetDepthFunc(depthFunc);
            if (src != display->GetSrcBlend() || dest != display->GetDestBlend())
                display->SetSrcDestBlend(src, dest);
        }

        switch (entry.m_kind)
        {
        case DRAWCACHE_QUAD:
        {
            QuadDrawingCache* quad = static_cast<QuadDrawingCache*>(entry.m_payload);
            if (quad->m_uRight > quad->m_uLeft)
            {
                quad->m_uLeft += hx;
                quad->m_uRight -= hx;
            }
            else
            {
                quad->m_uLeft -= hx;
                quad->m_uRight += hx;
            }
            if (quad->m_vBottom > quad->m_vTop)
            {
                quad->m_vTop += hy;
                quad->m_vBottom -= hy;
            }
            else
            {
                quad->m_vTop -= hy;
                quad->m_vBottom += hy;
            }
            Quad3DrawingVert* v = state.m_verts;
            if (quad->m_vertexCallback != nullptr)
            {
                quad->m_vertexCallback(quad, v);
            }
            else
            {
                const unsigned short angle = _AngleIndex(quad->m_rotation * -182.0f);
                const float sine = Math::SinIdx(angle);
                const float cosine = Math::CosIdx(angle);
                const float hw = quad->m_width * 0.5f;
                const float hh = quad->m_height * 0.5f;
                const float x = quad->m_x;
                const float y = quad->m_y;
                v[0] = {x + hh * sine - hw * cosine, y + hw * sine + hh * cosine, z, quad->m_uLeft,
                        quad->m_vTop};
                v[1] = {x - hw * cosine - hh * sine, y + hw * sine - hh * cosine, z, quad->m_uLeft,
                        quad->m_vBottom};
                v[2] = {x + hw * cosine + hh * sine, y - hw * sine + hh * cosine, z, quad->m_uRight,
                        quad->m_vTop};
                v[3] = {x + hw * cosine - hh * sine, y - hw * sine - hh * cosine, z, quad->m_uRight,
                        quad->m_vBottom};
            }
            _AddWindowQuad(state, entry, v, depthFunc, src, dest);
            break;
        }
        case DRAWCACHE_TEXTURE_MESH:
            if (!_DrawTextureMesh(entry, z))
                continue;
            break;
        case DRAWCACHE_TRIANGLES:
        {
            TriDrawingCache* record = static_cast<TriDrawingCache*>(entry.m_payload);
            _Matrix44<float>::Mul44(record->m_worldMatrix, _Matrix44<float>::Translation(0.0f, 0.0f, z),
                                    record->m_worldMatrix);
            DrawCacheTri(entry, state.m_lastKind != DRAWCACHE_TRIANGLES);
            break;
        }
        case DRAWCACHE_CALLBACK:
            _DrawCallbackEntry(entry);
            break;
        default:
            break;
        }
        state.m_lastKind = entry.m_kind;
    }
    if (!m_windowQuads.empty())
        _FlushQuadWindow(state);

    if (display->GetDepthFunc() != defaultDepthFunc)
        display->SetDepthFunc(defaultDepthFunc);
    if (display->GetSrcBlend() != defaultSrc || display->GetDestBlend() != defaultDest)
        display->SetSrcDestBlend(defaultSrc, defaultDest);
}

void Simple2DSystem::WarmUpDraw(Texture* texture, int src, int dest)
{
    _WarmUpQuad(texture, true, src, dest, 0.0f);
}

void Simple2DSystem::WarmUpOpaqueDraw(Texture* texture)
{
    _WarmUpQuad(texture, false, DisplayManager::BLEND_ONE, DisplayManager::BLEND_ZERO, c_offScreen);
}

void Simple2DSystem::WarmUpBatchDraw(Texture* texture, WarmUpLayout layout, bool blend, int src, int dest,
                                     int srcAlpha, int destAlpha)
{
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    const WarmUpDrawState state;
    _SetWarmUpState(texture, blend, src, dest, srcAlpha, destAlpha);
    shaders->BindProgram(texture != nullptr ? 0 : 2);
    const GLES2Program* program = shaders->GetBoundProgram();
    if (program != nullptr)
    {
        const float e = 1.0f / 16.0f;
        const float x = blend ? 0.0f : c_offScreen;
        const float corners[4][4] = {{x - e, -e, 0.0f, 0.0f}, {x + e, -e, 1.0f, 0.0f},
                                     {x - e, e, 0.0f, 1.0f},  {x + e, e, 1.0f, 1.0f}};
        static const uint16_t c_indices[6] = {0, 1, 2, 2, 1, 3};
        // The batches' buffers bound before are bound again after.
        GLint arrayBuffer = 0;
        GLint elementBuffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        if (layout == WarmUpVertexBatch)
        {
            VertBatchVertex vertices[4] = {};
            for (int i = 0; i < 4; ++i)
            {
                vertices[i].x = corners[i][0];
                vertices[i].y = corners[i][1];
                vertices[i].u = corners[i][2];
                vertices[i].v = corners[i][3];
            }
            GLuint buffers[2] = {};
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(c_indices), c_indices, GL_STREAM_DRAW);
            const struct
            {
                GLES2Program::StandardInput input;
                GLint components;
                uintptr_t offset;
            } attributes[] = {{GLES2Program::IN_POSITION, 3, offsetof(VertBatchVertex, x)},
                              {GLES2Program::IN_NORMAL, 3, offsetof(VertBatchVertex, nx)},
                              {GLES2Program::IN_UV, 2, offsetof(VertBatchVertex, u)},
                              {GLES2Program::IN_VERTEXCOLOUR, 4, offsetof(VertBatchVertex, r)}};
            for (const auto& attribute : attributes)
            {
                const int32_t location = program->GetStandardLocation(attribute.input);
                if (location >= 0)
                    glVertexAttribPointer(static_cast<GLuint>(location), attribute.components, GL_FLOAT, GL_FALSE,
                                          static_cast<GLsizei>(sizeof(VertBatchVertex)),
                                          reinterpret_cast<const void*>(attribute.offset));
            }
            GL::DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glDeleteBuffers(2, buffers);
        }
        else
        {
            QUADCUSTOMVERTEX vertices[6] = {};
            for (int i = 0; i < 6; ++i)
            {
                const float* corner = corners[c_indices[i]];
                vertices[i].x = corner[0];
                vertices[i].y = corner[1];
                vertices[i].u = corner[2];
                vertices[i].v = corner[3];
            }
            GLuint buffer = 0;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            if (layout == WarmUpMeshStream)
            {
                glGenBuffers(1, &buffer);
                glBindBuffer(GL_ARRAY_BUFFER, buffer);
                glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);
            }
            else
            {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
            }
            Mesh::_SetVertexAttributes(program, buffer != 0 ? nullptr : vertices, false);
            GL::DrawArrays(GL_TRIANGLES, 0, 6);
            if (buffer != 0)
            {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                glDeleteBuffers(1, &buffer);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    }
    _BindTexture(nullptr, false);
}

void Simple2DSystem::_SetWarmUpState(Texture* texture, bool blend, int src, int dest, int srcAlpha, int destAlpha)
{
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetAlphaBlend(blend);
    if (blend)
        display->SetSrcDestBlend(static_cast<DisplayManager::PlinthBlendMode>(src),
                                 static_cast<DisplayManager::PlinthBlendMode>(dest),
                                 static_cast<DisplayManager::PlinthBlendMode>(srcAlpha),
                                 static_cast<DisplayManager::PlinthBlendMode>(destAlpha));
    display->SetDrawColour(Colour(0u));
    _BindTexture(texture, false);
}

void Simple2DSystem::_WarmUpQuad(Texture* texture, bool blend, int src, int dest, float x)
{
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    const WarmUpDrawState state;
    _SetWarmUpState(texture, blend, src, dest, src, dest);
    shaders->BindProgram(3);
    const GLES2Program* program = shaders->GetBoundProgram();
    if (program != nullptr)
    {
        // A quad on the screen's axes and well inside it, as the batcher's quads mostly are, twice:
        // the warm-up draws from each copy in turn. The driver builds one vertex-stage variant for
        // a draw whose arrays are where the last draw's were and another for one whose arrays
        // moved, and the batcher's draws, each entry from its own place in the quad list, are
        // mostly the second kind. What it builds does not depend on the quad's size, only what it
        // spends rasterising it: the loading frame makes several of these draws for every kind of
        // texture, so the quad is a sixteenth of the screen's sides.
        constexpr float e = 1.0f / 16.0f;
        Quad3DrawingVert copies[8] = {{x - e, -e, 0.0f, 0.0f, 0.0f}, {x + e, -e, 0.0f, 1.0f, 0.0f},
                                      {x - e, e, 0.0f, 0.0f, 1.0f},  {x + e, e, 0.0f, 1.0f, 1.0f},
                                      {x - e, -e, 0.0f, 0.0f, 0.0f}, {x + e, -e, 0.0f, 1.0f, 0.0f},
                                      {x - e, e, 0.0f, 0.0f, 1.0f},  {x + e, e, 0.0f, 1.0f, 1.0f}};
        const Quad3DrawingVert* corners = copies + (m_warmUpFromSecondCopy ? 4 : 0);
        m_warmUpFromSecondCopy = !m_warmUpFromSecondCopy;
        static const uint16_t c_indices[6] = {0, 1, 2, 2, 1, 3};
        const int32_t position = program->GetStandardLocation(GLES2Program::IN_POSITION);
        const int32_t uv = program->GetStandardLocation(GLES2Program::IN_UV);
        if (position >= 0)
            glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, c_quadVertexStride,
                                  &corners[0].x);
        if (uv >= 0)
            glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, c_quadVertexStride,
                                  &corners[0].u);
        GL::DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, c_indices);
    }
    _BindTexture(nullptr, false);
}

void Simple2DSystem::_BindTexture(Texture* texture, bool restoreOnUnset)
{
    if (texture == m_boundTexture.GetPtr() && (texture != nullptr || m_glTextureCleared))
        return;
    if (m_boundTexture)
        m_boundTexture->UnSet(restoreOnUnset);
    m_glTextureCleared = false;
    if (texture != nullptr)
    {
        texture->Set();
    }
    else
    {
        // Releasing a texture leaves it bound in GL, and other draw code may have left one bound
        // too; an untextured entry must not sample it.
        glBindTexture(GL_TEXTURE_2D, 0);
        m_glTextureCleared = true;
    }
    m_boundTexture = texture;
}

void Simple2DSystem::_StartWindowPass(float zFirst, float zSecond, float entries)
{
    MatrixManager& matrices = MatrixManager::m_instance;
    // Quads are drawn with an identity world matrix: model space goes to clip space through the
    // view and the projection alone.
    _Matrix44<float>::Mul44(matrices.m_viewStack.GetCurrent(), matrices.m_projectionStack.GetCurrent(),
                            m_windowView.m_clip);
    m_windowView.m_zStep = entries > 0.0f ? std::fabs(zFirst - zSecond) / entries : 0.0f;
    const float* clip = m_windowView.m_clip.m;
    m_windowView.m_affine = clip[3] == 0.0f && clip[7] == 0.0f && clip[11] == 0.0f && clip[15] == 1.0f;
    m_windowView.m_probed = false;
    m_windowView.m_depthOrders = false;
    m_windowQuads.clear();
    m_quadBatches.clear();
    m_windowReach = 0.0f;
}

// Asked of GL once per pass, and only when a window holds quads of different states.
void Simple2DSystem::_ProbeWindowView()
{
    WindowView& view = m_windowView;
    view.m_probed = true;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Rasterisers snap vertices to a fraction of a pixel; a pixel of margin keeps quads that merely
    // touch on the screen apart from quads that might share one.
    view.m_marginX = viewport[2] > 0 ? 2.0f / static_cast<float>(viewport[2]) : INFINITY;
    view.m_marginY = viewport[3] > 0 ? 2.0f / static_cast<float>(viewport[3]) : INFINITY;

    // Opaque quads at different depths come out the same in any order while the depth test keeps
    // the nearer one and writes what it keeps: what decides each pixel is then the depths alone.
    DisplayManager* display = DisplayManager::GetInstance();
    if (!display->GetDepthBuffer() || !display->GetDepthBufferWrite())
        return;
    const float* m = view.m_clip.m;
    // Depth from z alone and no perspective: every quad is flat at its own depth.
    if (m[2] != 0.0f || m[6] != 0.0f || m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || !(m[15] > 0.0f))
        return;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    GLfloat depthRange[2] = {0.0f, 1.0f};
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    // A stencil test could keep or drop a pixel by what was drawn there before.
    if (glIsEnabled(GL_DEPTH_TEST) == GL_FALSE || depthWrite == GL_FALSE || glIsEnabled(GL_STENCIL_TEST) != GL_FALSE ||
        depthBits <= 0)
        return;
    // Two entries' depths must stay apart once the buffer has rounded them, with room for the
    // rounding of the floats on the way.
    const float windowStep =
        view.m_zStep * std::fabs(m[10]) / m[15] * std::fabs(depthRange[1] - depthRange[0]) * 0.5f;
    const float bufferStep = std::ldexp(1.0f, -(depthBits < 24 ? depthBits : 24));
    view.m_depthOrders = windowStep >= 4.0f * bufferStep && windowStep >= 1e-5f;
}

bool Simple2DSystem::_WindowConflict(const WindowQuad& quad, bool depthOrdered, uint8_t depthClass,
                                     const QuadBatch& batch, int32_t& questions) const
{
    if (depthOrdered && depthClass != 0 && depthClass == batch.m_depthClass)
        return false;
    // Inside the margin of each other, or not comparable (NaN): they may share a pixel.
    const float mx = m_windowView.m_marginX;
    const float my = m_windowView.m_marginY;
    const auto meets = [&](const float* box)
    {
        return !(quad.m_box[2] + mx < box[0] || box[2] + mx < quad.m_box[0] || quad.m_box[3] + my < box[1] ||
                 box[3] + my < quad.m_box[1]);
    };
    if (!meets(batch.m_box))
        return false;
    // The batch's outline may take in space none of its quads covers; its quads are asked one by one
    // while the quad's allowance of such questions lasts.
    if (batch.m_count > questions)
        return true;
    questions -= batch.m_count;
    for (int32_t i = batch.m_head; i >= 0; i = m_windowQuads[static_cast<size_t>(i)].m_next)
    {
        if (meets(m_windowQuads[static_cast<size_t>(i)].m_box))
            return true;
    }
    return false;
}

void Simple2DSystem::_AddWindowQuad(DrawStateData& state, const DrawCache& entry, const Quad3DrawingVert* verts,
                                    int32_t depthFunc, int32_t srcBlend, int32_t destBlend)
{
    if (m_windowQuads.empty())
    {
        state.m_windowKindChanged = state.m_lastKind != DRAWCACHE_QUAD;
        m_windowMinOrder = m_windowMaxOrder = entry.m_order;
    }
    // An order beyond every other in the window cannot tie with any of them in depth.
    const bool distinctOrder =
        m_windowQuads.empty() || entry.m_order < m_windowMinOrder || entry.m_order > m_windowMaxOrder;
    m_windowMinOrder = entry.m_order < m_windowMinOrder ? entry.m_order : m_windowMinOrder;
    m_windowMaxOrder = entry.m_order > m_windowMaxOrder ? entry.m_order : m_windowMaxOrder;

    const int32_t index = static_cast<int32_t>(m_windowQuads.size());
    m_windowQuads.emplace_back();
    WindowQuad& quad = m_windowQuads.back();
    quad.m_entry = &entry;
    quad.m_next = -1;
    for (int i = 0; i < 4; ++i)
        quad.m_verts[i] = verts[i];
    // Where the quad lands on the screen. A corner at or behind the eye has no place there: such a
    // quad is taken to cover everything.
    const float* m = m_windowView.m_clip.m;
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    const bool affine = m_windowView.m_affine;
    for (int i = 0; i < 4; ++i)
    {
        const Quad3DrawingVert& v = verts[i];
        const float w = affine ? 1.0f : v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
        float x = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
        float y = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
        if (!affine)
        {
            x /= w;
            y /= w;
        }
        if (!(w > 1e-6f) || !(std::fabs(x) < 1e30f) || !(std::fabs(y) < 1e30f))
        {
            box[0] = box[1] = -INFINITY;
            box[2] = box[3] = INFINITY;
            break;
        }
        box[0] = x < box[0] ? x : box[0];
        box[1] = y < box[1] ? y : box[1];
        box[2] = x > box[2] ? x : box[2];
        box[3] = y > box[3] ? y : box[3];
    }
    for (int i = 0; i < 4; ++i)
        quad.m_box[i] = box[i];
    for (const float reach : {-box[0], -box[1], box[2], box[3]})
        m_windowReach = reach > m_windowReach ? reach : m_windowReach;

    // Which way the depth test decides between this quad and other opaque ones, 0 when it does not.
    // A vertex callback places the corners itself, at whatever depth it likes.
    const QuadDrawingCache* record = static_cast<const QuadDrawingCache*>(entry.m_payload);
    uint8_t depthClass = 0;
    if (entry.m_alphaBlend == 0 && record->m_vertexCallback == nullptr)
    {
        if (depthFunc == DisplayManager::COMPARE_LESS || depthFunc == DisplayManager::COMPARE_LESS_EQUAL)
            depthClass = 1;
        else if (depthFunc == DisplayManager::COMPARE_GREATER || depthFunc == DisplayManager::COMPARE_GREATER_EQUAL)
            depthClass = 2;
    }
    Texture* texture = entry.m_texture.GetPtr();
    const uint32_t colour = record->m_colour;
    const auto sameState = [&](const QuadBatch& batch)
    {
        return batch.m_texture == texture && batch.m_colour == colour && batch.m_alphaBlend == entry.m_alphaBlend &&
               batch.m_depthFunc == depthFunc && batch.m_srcBlend == srcBlend && batch.m_destBlend == destBlend &&
               batch.m_depthClass == depthClass;
    };

    // Back through the batches for one of the same state, as long as every batch passed over may be
    // drawn after this quad instead of before it. The look is kept short: a frame's sprites meet
    // their own kind close by or not at all.
    constexpr size_t c_lookBack = 16;
    QuadBatch* target = nullptr;
    if (!m_quadBatches.empty() && sameState(m_quadBatches.back()))
    {
        target = &m_quadBatches.back();
    }
    else if (!m_quadBatches.empty())
    {
        if (!m_windowView.m_probed)
            _ProbeWindowView();
        // Bounds the work per quad however the batches lie.
        int32_t questions = 64;
        const size_t last = m_quadBatches.size() - 1;
        for (size_t back = 1; back <= c_lookBack && back <= last + 1; ++back)
        {
            QuadBatch& batch = m_quadBatches[last + 1 - back];
            if (back > 1 && sameState(batch))
            {
                target = &batch;
                break;
            }
            if (_WindowConflict(quad, distinctOrder && m_windowView.m_depthOrders, depthClass, batch,
                                questions))
                break;
        }
    }

    if (target == nullptr)
    {
        m_quadBatches.push_back(QuadBatch{&entry, texture, colour, depthFunc, srcBlend, destBlend,
                                          entry.m_alphaBlend, depthClass,
                                          {box[0], box[1], box[2], box[3]}, index, index, 1});
        return;
    }
    m_windowQuads[static_cast<size_t>(target->m_tail)].m_next = index;
    target->m_tail = index;
    ++target->m_count;
    target->m_box[0] = box[0] < target->m_box[0] ? box[0] : target->m_box[0];
    target->m_box[1] = box[1] < target->m_box[1] ? box[1] : target->m_box[1];
    target->m_box[2] = box[2] > target->m_box[2] ? box[2] : target->m_box[2];
    target->m_box[3] = box[3] > target->m_box[3] ? box[3] : target->m_box[3];
}

void Simple2DSystem::_FlushQuadWindow(DrawStateData& state)
{
    DisplayManager* display = DisplayManager::GetInstance();
    // Every quad's four corners, batch by batch; the index table turns each into the strip's two
    // triangles, so the driver shades four vertices a quad instead of six.
    m_runVertices.resize(m_windowQuads.size() * 4);
    Quad3DrawingVert* out = m_runVertices.data();
    bool kindChanged = state.m_windowKindChanged;
    WidenedView saved;
    const bool widened = m_windowReach > 1.0f && _WidenViewport(m_windowReach, saved);
    for (const QuadBatch& batch : m_quadBatches)
    {
        const Quad3DrawingVert* first = out;
        for (int32_t i = batch.m_head; i >= 0; i = m_windowQuads[static_cast<size_t>(i)].m_next)
        {
            const Quad3DrawingVert* v = m_windowQuads[static_cast<size_t>(i)].m_verts;
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2];
            out[3] = v[3];
            out += 4;
        }
        const auto depthFunc = static_cast<DisplayManager::PlinthComparison>(batch.m_depthFunc);
        if (depthFunc != display->GetDepthFunc())
            display->SetDepthFunc(depthFunc);
        const auto src = static_cast<DisplayManager::PlinthBlendMode>(batch.m_srcBlend);
        const auto dest = static_cast<DisplayManager::PlinthBlendMode>(batch.m_destBlend);
        if (src != display->GetSrcBlend() || dest != display->GetDestBlend())
            display->SetSrcDestBlend(src, dest);
        DrawCacheQuad(*batch.m_first, first, static_cast<int>(out - first) / 4, kindChanged);
        kindChanged = false;
    }
    if (widened)
        _RestoreViewport(saved);
    m_windowQuads.clear();
    m_quadBatches.clear();
    m_windowReach = 0.0f;
}

// A quad reaching past the viewport makes a rasteriser without a guard band send its whole vertex
// batch through the clipper, which in a software driver costs more than the rest of the draw. A
// viewport `scale` times as wide, with the projection narrowed by the same factor and the scissor
// at the real viewport, puts every vertex on the same pixel: the factor is a power of two, so each
// coordinate on the way is the same float. Only quads past the wider band are clipped then.
bool Simple2DSystem::_WidenViewport(float reach, WidenedView& saved)
{
    GLint* viewport = saved.m_viewport;
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint maxSize[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxSize);
    const GLint width = viewport[2];
    const GLint height = viewport[3];
    // The wider viewport keeps the centre only when half of the added width is whole pixels.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
        return false;
    int scale = 1;
    while (scale < 16 && static_cast<float>(scale) < reach && GLint(scale * 2) * width <= maxSize[0] &&
           GLint(scale * 2) * height <= maxSize[1])
        scale *= 2;
    if (scale == 1)
        return false;

    saved.m_scissorTest = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    glGetIntegerv(GL_SCISSOR_BOX, saved.m_scissor);
    // What the real viewport let through, and no more than a scissor already set did.
    GLint left = viewport[0];
    GLint bottom = viewport[1];
    GLint right = viewport[0] + width;
    GLint top = viewport[1] + height;
    if (saved.m_scissorTest)
    {
        left = std::max(left, saved.m_scissor[0]);
        bottom = std::max(bottom, saved.m_scissor[1]);
        right = std::min(right, saved.m_scissor[0] + saved.m_scissor[2]);
        top = std::min(top, saved.m_scissor[1] + saved.m_scissor[3]);
    }
    GL::Scissor(left, bottom, std::max(right - left, 0), std::max(top - bottom, 0));
    if (!saved.m_scissorTest)
        GL::Enable(GL_SCISSOR_TEST);
    GL::Viewport(viewport[0] - (scale - 1) * (width / 2), viewport[1] - (scale - 1) * (height / 2), scale * width,
                 scale * height);

    MatrixManager& matrices = MatrixManager::m_instance;
    saved.m_projection = matrices.m_projectionStack.GetCurrent();
    _Matrix44<float> narrowed = saved.m_projection;
    const float inverse = 1.0f / static_cast<float>(scale);
    // The rows that give clip x and y.
    for (int column = 0; column < 4; ++column)
    {
        narrowed.m[column * 4 + 0] *= inverse;
        narrowed.m[column * 4 + 1] *= inverse;
    }
    matrices.m_projectionStack.Set(narrowed);
    matrices._UploadCurrentMatrices(false);
    return true;
}

void Simple2DSystem::_RestoreViewport(const WidenedView& saved)
{
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.m_projectionStack.Set(saved.m_projection);
    matrices._UploadCurrentMatrices(false);
    GL::Viewport(saved.m_viewport[0], saved.m_viewport[1], saved.m_viewport[2], saved.m_viewport[3]);
    GL::Scissor(saved.m_scissor[0], saved.m_scissor[1], saved.m_scissor[2], saved.m_scissor[3]);
    if (!saved.m_scissorTest)
        GL::Disable(GL_SCISSOR_TEST);
}

void Simple2DSystem::DrawCacheQuad(const DrawCache& entry, const Quad3DrawingVert* verts, int quadCount,
                                   bool kindChanged)
{
    const QuadDrawingCache* quad = static_cast<const QuadDrawingCache*>(entry.m_payload);
    _BindTexture(entry.m_texture.GetPtr(), false);
    MatrixManager& matrices = MatrixManager::m_instance;
    if (kindChanged)
    {
        matrices.m_worldStack.Reset();
        matrices._UploadCurrentMatrices(true);
    }
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetAlphaBlend(entry.m_alphaBlend != 0);
    display->SetDrawColour(Colour(_ReverseColourBytes(quad->m_colour)));
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    shaders->BindProgram(3);
    const GLES2Program* program = shaders->GetBoundProgram();
    if (program == nullptr)
        return;
    constexpr int c_quadsPerIndexTable = 65536 / 4;
    if (m_quadIndices.empty())
    {
        m_quadIndices.resize(static_cast<size_t>(c_quadsPerIndexTable) * 6);
        for (int q = 0; q < c_quadsPerIndexTable; ++q)
        {
            const auto base = static_cast<uint16_t>(q * 4);
            uint16_t* index = &m_quadIndices[static_cast<size_t>(q) * 6];
            index[0] = base;
            index[1] = static_cast<uint16_t>(base + 1);
            index[2] = static_cast<uint16_t>(base + 2);
            index[3] = static_cast<uint16_t>(base + 2);
            index[4] = static_cast<uint16_t>(base + 1);
            index[5] = static_cast<uint16_t>(base + 3);
        }
    }
    const int32_t position = program->GetStandardLocation(GLES2Program::IN_POSITION);
    const int32_t uv = program->GetStandardLocation(GLES2Program::IN_UV);
    // A run longer than 16-bit indices reach is drawn in parts, each from its own first vertex.
    for (int done = 0; done < quadCount; done += c_quadsPerIndexTable)
    {
        const Quad3DrawingVert* part = verts + static_cast<ptrdiff_t>(done) * 4;
        const int quads = quadCount - done < c_quadsPerIndexTable ? quadCount - done : c_quadsPerIndexTable;
        if (position >= 0)
            glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, c_quadVertexStride,
                                  &part[0].x);
        if (uv >= 0)
            glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, c_quadVertexStride, &part[0].u);
        GL::DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, m_quadIndices.data());
    }
}

bool Simple2DSystem::_DrawTextureMesh(const DrawCache& entry, float z)
{
    const QuadDrawingCache* quad = static_cast<const QuadDrawingCache*>(entry.m_payload);
    Texture2D* texture = entry.m_texture.GetPtr();
    // A window of no width or height shows nothing of the mesh, and would scale it by infinity.
    if (texture == nullptr || quad->m_uRight == quad->m_uLeft || quad->m_vTop == quad->m_vBottom)
        return false;
    UVList_CacheData* cache = UVList_Cache::GetInstance().GetCachedUVInformation(*texture);
    if (cache == nullptr)
        return false;

    // Texture space onto the quad: centred on the window, scaled to the quad's size with v pointing
    // down, rotated, then moved to the entry's place and depth.
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.m_worldStack.Reset();
    _Matrix44<float> world = _Matrix44<float>::Identity;
    world.m[12] = -(quad->m_uLeft + quad->m_uRight) * 0.5f;
    world.m[13] = -(quad->m_vTop + quad->m_vBottom) * 0.5f;
    Scale44(world, quad->m_width / (quad->m_uRight - quad->m_uLeft),
            quad->m_height / (quad->m_vTop - quad->m_vBottom), 1.0f);
    const unsigned short angle = _AngleIndex(quad->m_rotation * 182.0f);
    RotZ44(world, Math::SinIdx(angle), Math::CosIdx(angle));
    world.m[12] += quad->m_x;
    world.m[13] += quad->m_y;
    world.m[14] += z;
    matrices.m_worldStack.Set(world);
    matrices._UploadCurrentMatrices(true);

    // Clip planes for each edge of the window that lies inside the texture.
    UVList_CacheData::ClipperTree& tree = cache->GetClipperTree();
    using Plane = _Plane<_Vector2<float>>;
    Plane planes[4];
    uint32_t planeCount = 0;
    const float uMin = quad->m_uLeft < quad->m_uRight ? quad->m_uLeft : quad->m_uRight;
    const float uMax = quad->m_uLeft < quad->m_uRight ? quad->m_uRight : quad->m_uLeft;
    const float vMin = quad->m_vTop < quad->m_vBottom ? quad->m_vTop : quad->m_vBottom;
    const float vMax = quad->m_vTop < quad->m_vBottom ? quad->m_vBottom : quad->m_vTop;
    const bool wholeTexture = uMin == 0.0f && uMax == 1.0f && vMin == 0.0f && vMax == 1.0f;
    if (!wholeTexture)
    {
        const auto addPlane = [&](float nx, float ny, float distance)
        {
            _Vector2<float> normal(nx, ny);
            normal.Normalise();
            planes[planeCount++] = Plane(normal.x, normal.y, distance);
        };
        if (uMin > 0.0f)
            addPlane(1.0f, 0.0f, uMin);
        if (vMax < 1.0f)
            addPlane(0.0f, -1.0f, -vMax);
        if (uMax < 1.0f)
            addPlane(-1.0f, 0.0f, -uMax);
        if (vMin > 0.0f)
            addPlane(0.0f, 1.0f, vMin);
    }
    uint32_t leadingCount = 0;
    const auto* side = tree.GetIndices(planes, planeCount, leadingCount);

    _BindTexture(texture, false);
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetAlphaBlend(entry.m_alphaBlend != 0);
    display->SetDrawColour(Colour(_ReverseColourBytes(quad->m_colour)));
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    shaders->BindProgram(3);
    display->SetCullMode(DisplayManager::CULL_NONE);
    const GLES2Program* program = shaders->GetBoundProgram();
    if (side == nullptr || program == nullptr)
        return true;

    // The leading part ends on the last whole triangle before the split; a triangle straddling it
    // belongs with the trailing, opaque ones, as the clipper files it.
    const size_t indexCount = side->m_indices.size();
    const size_t split = (leadingCount < indexCount ? leadingCount : indexCount) / 3 * 3;
    size_t first = 0;
    size_t last = indexCount;
    if (entry.m_meshPart == MESHPART_LEADING)
        last = split;
    else if (entry.m_meshPart == MESHPART_TRAILING)
        first = split;
    const size_t count = (last - first) / 3 * 3;
    if (count == 0)
        return true;
    // The mesh comes from texture data: an index past the points would make GL read past the array.
    const auto& vertices = tree.GetVertices();
    const uint16_t* indices = side->m_indices.data() + first;
    for (size_t i = 0; i < count; ++i)
    {
        if (indices[i] >= vertices.size())
            return true;
    }
    const int32_t position = program->GetStandardLocation(GLES2Program::IN_POSITION);
    const int32_t uv = program->GetStandardLocation(GLES2Program::IN_UV);
    // Texture-space points serve as both the position (placed by the world matrix) and the coordinate.
    const GLsizei stride = static_cast<GLsizei>(sizeof(_Vector2<float>));
    if (position >= 0)
        glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, stride, vertices.data());
    if (uv >= 0)
        glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, stride, vertices.data());
    GL::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
    return true;
}

void Simple2DSystem::_DrawCallbackEntry(const DrawCache& entry)
{
    if (entry.m_callback.IsEmpty())
        return;
    MatrixManager& matrices = MatrixManager::m_instance;
    const _Matrix44<float> projection = matrices.m_projectionStack.GetCurrent();
    const _Matrix44<float> view = matrices.m_viewStack.GetCurrent();
    entry.m_callback(entry.m_callbackArgument);
    matrices.m_worldStack.Reset();
    matrices.m_projectionStack.Set(projection);
    matrices.m_viewStack.Set(view);
    matrices._UploadCurrentMatrices(false);
    if (m_boundTexture)
    {
        m_boundTexture->UnSet(true);
        m_boundTexture.Clear();
    }
    m_glTextureCleared = false;
    // The callback may have drawn from buffers; the entries after it use client-side arrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Simple2DSystem::DrawCacheTri(const DrawCache& entry, bool)
{
    const TriDrawingCache* record = static_cast<const TriDrawingCache*>(entry.m_payload);
    SmartPtr<Texture> texture(entry.m_texture);
    if (record->m_atlasPage != nullptr)
    {
        SmartPtr<Texture> pageTexture = GetTextureAtlasPageTexture(record->m_atlasPage);
        if (pageTexture)
            texture = pageTexture;
    }
    _BindTexture(texture.GetPtr(), !texture);
    if (!Mesh::IsDrawablePrimitive(record->m_primType))
        return;

    DisplayManager* display = DisplayManager::GetInstance();
    display->SetAlphaBlend(entry.m_alphaBlend != 0);
    display->SetDrawColour(Colour::White);
    MatrixManager::m_instance.m_worldStack.Set(record->m_worldMatrix);
    MatrixManager::m_instance._UploadCurrentMatrices(true);
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    shaders->BindProgram(texture ? 0 : 2);
    GLES2Program* program = shaders->GetBoundProgram();
    if (program == nullptr)
        return;
    Mesh::_SetVertexAttributes(program, record->m_vertices, false);
    GL::DrawArrays(Mesh::GetGLPrimitive(record->m_primType), 0, record->m_vertexCount);
}
} // namespace Plinth
