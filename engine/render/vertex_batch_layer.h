#pragma once

// The user interface's retained 2D geometry: one vertex array per batch, split into layers whose
// draw calls each hold the indices of one combination of texture, effect, blend mode and sub-layer.
// Geometry with the same combination lands in one draw call wherever in the layer it was added, so
// inside a sub-layer the draw order is the order in which the combinations first appeared, not the
// add order. Render thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/stl_pool_allocator.h"
#include "engine/core/vector.h"
#include "engine/render/device_resource.h"
#include "engine/render/game_texture_container.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/vert_batch_vertex.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class DisplayManager;
class DrawEffectContainer;
class EffectProperty;
class Texture;
class VertBatchBase;
namespace Lattice
{
namespace Clipping
{
class UIConvexHull;
}
} // namespace Lattice

// The blend state a draw call sets (colour source, colour destination / alpha source, alpha
// destination).
enum VertBatchBlendMode : int32_t
{
    // Take the mode from the texture container's blend kind.
    VERTBATCH_BLEND_FROM_CONTAINER = -1,
    // Source alpha, one / zero, one: adds light, leaves the destination's alpha.
    VERTBATCH_BLEND_ADDITIVE = 0,
    // Source alpha, one minus source alpha / source alpha, one.
    VERTBATCH_BLEND_ALPHA = 1,
    // Blending off.
    VERTBATCH_BLEND_OPAQUE = 2,
    // One, one minus source alpha / source alpha, one: premultiplied colour.
    VERTBATCH_BLEND_PREMULTIPLIED = 3,
    // Destination colour, one minus source alpha / source alpha, zero.
    VERTBATCH_BLEND_MULTIPLY = 4,
    // Destination colour, one / destination colour, one: brightens by the source.
    VERTBATCH_BLEND_MULTIPLY_ADD = 5,
    // The same state as VERTBATCH_BLEND_ALPHA under a separate key, so it never merges with it.
    VERTBATCH_BLEND_ALPHA_SEPARATE = 6,
};

// The mode an add with VERTBATCH_BLEND_FROM_CONTAINER uses (a null container counts as kind 1).
VertBatchBlendMode VertBatchBlendModeFromContainer(const GameTextureContainer* container);

// The batch's own texture container, which the atlas loader also asks for the size and the texture
// to upload.
class VertBatchTexture : public GameTextureContainer, public virtual ReferenceCounter
{
public:
    VertBatchTexture() = default;
    ~VertBatchTexture() override = default;

    // The atlas record's size when there is one, else the float size truncated.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // The atlas page's texture with an atlas record, else the container's own texture (maybe null).
    SmartPtr<Texture> GetUploadableTexture() const;

    float m_width = 0.0f;
    float m_height = 0.0f;
};

class VertBatchLayer
{
public:
    using IndexAllocator = StlPoolAllocator<unsigned short, 2u>;
    using IndexList = std::vector<unsigned short, IndexAllocator>;

    class DrawCall
    {
    public:
        DrawCall(const GameTextureContainer* textureContainer, DrawEffectContainer* effectContainer,
                 StlPoolAllocatorStructs::SharedData* indexPool);

        // Hands the container's texture to the effect's "DiffuseMap" property.
        void UpdateProps();

        const GameTextureContainer* m_textureContainer;
        DrawEffectContainer* m_effectContainer;
        // The effect list's "DiffuseMap", found when the call was made; null without one.
        EffectProperty* m_diffuseMapProperty = nullptr;
        IndexList m_indices;
        // Where the indices start in the batch's index buffer; written by the rebuild. 32 bits: a
        // batch of 20 000 vertices can pack more than 65 535 indices.
        uint32_t m_firstIndex = 0;
        int32_t m_subLayer = 0;
        int32_t m_blendMode = VERTBATCH_BLEND_ALPHA;
        // GL_LINES instead of GL_TRIANGLES; the add operations always make triangle calls.
        bool m_lines = false;
        // What the last Draw drew.
        int32_t m_draws = 0;
        int32_t m_triangles = 0;
    };

    explicit VertBatchLayer(VertBatchBase* owner);
    ~VertBatchLayer();
    VertBatchLayer(const VertBatchLayer&) = delete;
    VertBatchLayer& operator=(const VertBatchLayer&) = delete;

    // Each vertex triple is one triangle (a remainder is stored but not drawn). A null matrix takes
    // the positions as they are.
    void AddTriangles(const VertBatchVertex* vertices, int count, const GameTextureContainer* texture,
                      DrawEffectContainer* effect, const _Matrix44<float>* matrix, int blendMode,
                      int subLayer);
    // indices refer to the given vertices; an add with an index outside them is dropped whole.
    void AddIndexedTriangles(const VertBatchVertex* vertices, int count, const unsigned short* indices,
                             int indexCount, const GameTextureContainer* texture, DrawEffectContainer* effect,
                             const _Matrix44<float>* matrix, int blendMode, int subLayer);
    // A convex fan around the first vertex; at least three vertices.
    void AddTriFan(const VertBatchVertex* vertices, int count, const GameTextureContainer* texture,
                   DrawEffectContainer* effect, const _Matrix44<float>* matrix, int blendMode, int subLayer);

    // The call new geometry of that combination is appended to, made when there is none yet.
    DrawCall& GetDrawingCall(const GameTextureContainer* texture, DrawEffectContainer* effect, int blendMode,
                             int subLayer, bool lines);
    // Maps the texture coordinates of a container's vertices into its atlas rectangle, or gives
    // them the owner's default coordinate when the container has no texture at all.
    void CalcUVs(VertBatchVertex* vertices, int count, const GameTextureContainer* texture) const;

    // Draws every call by sub-layer, then restores the standard alpha blend state.
    void Draw(bool clear);
    void Clear();

    // Whether the hull may overlap what this layer already covers; past 8 recorded hulls the answer
    // is yes without testing.
    bool CollidesWithHull(const Lattice::Clipping::UIConvexHull& hull) const;
    // Not owned: the hull must live until the layer's Clear.
    void AddHull(const Lattice::Clipping::UIConvexHull* hull);
    // Room for count hulls, so that recording them later makes nothing.
    void ReserveHulls(size_t count) { m_hulls.reserve(count); }

    const AsciiString& GetProfilingName();

    std::vector<DrawCall>& GetDrawCalls() { return m_drawCalls; }
    const std::vector<DrawCall>& GetDrawCalls() const { return m_drawCalls; }
    size_t GetHullCount() const { return m_hulls.size(); }
    VertBatchBase* GetOwner() const { return m_owner; }
    int32_t GetLayerIndex() const { return m_layerIndex; }
    void SetLayerIndex(int32_t index) { m_layerIndex = index; }

    // The colour every vertex gets when the owner shows layer colours: by index modulo 17, white
    // for a negative remainder.
    static Colour GetDebugLayerColour(int32_t layerIndex);

private:
    // Appends the vertices (transformed, UV-mapped, with the effect's per-vertex values) and
    // answers the index of the first, or -1 when the batch cannot index them.
    int _AppendVertices(const VertBatchVertex* vertices, int count, const GameTextureContainer* texture,
                        DrawEffectContainer* effect, const _Matrix44<float>* matrix);
    // The texture a call draws with: the page texture for an atlas record, else the container's.
    static SmartPtr<Texture> _DrawTexture(const DrawCall& call);

    StlPoolAllocatorStructs::SharedData* m_indexPool;
    std::vector<DrawCall> m_drawCalls;
    std::vector<const Lattice::Clipping::UIConvexHull*> m_hulls;
    VertBatchBase* m_owner;
    AsciiString m_profilingName;
    int32_t m_layerIndex = 0;
};

// The platform-neutral batch: the vertex array, the layers and the statistics. The GL work is the
// GLES2 batch's; this base's GL steps do nothing.
class VertBatchBase : public DeviceResource<DisplayManager>
{
public:
    enum Statistic : int
    {
        STAT_TRIANGLES = 0,
        STAT_INDICES,
        STAT_DRAW_CALLS,
        STAT_PROGRAM_BINDS,
        STAT_VERTEX_BUFFER_BYTES,
        STAT_INDEX_BUFFER_BYTES,
        STAT_VERTEX_BYTES_UPLOADED,
        STAT_INDEX_BYTES_UPLOADED,
        STAT_UPLOADS,
        STAT_UPLOADS_TOO,
        STAT_COUNT
    };

    // 16-bit indices address this many vertices.
    static constexpr int c_indexableVertices = 65536;

    // Creates the atlas (width x height, atlas arguments a and b) and the vertex array.
    VertBatchBase(uint16_t atlasWidth, uint16_t atlasHeight, int maxVertices, unsigned a, unsigned b);
    ~VertBatchBase() override;
    VertBatchBase(const VertBatchBase&) = delete;
    VertBatchBase& operator=(const VertBatchBase&) = delete;

    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;
    virtual void BeginRenderingDrawLayer() {}
    virtual void EndRenderingDrawLayer() {}
    virtual void DrawADrawCall(VertBatchLayer::DrawCall& call, Texture* texture);
    virtual void DeleteVBOS() {}
    virtual void RebuildVBO() {}

    // Once: a second call keeps the atlas there is.
    void CreateTextureAtlas(uint16_t width, uint16_t height, unsigned a, unsigned b);
    void Init();
    // Empties every layer and the vertex array and zeroes the statistics; leaves the dirty flag.
    void Clear();

    void SetNumLayers(int count);
    int GetNumLayers() const { return static_cast<int>(m_layers.size()); }
    // Null when index is not below the count.
    VertBatchLayer* GetLayer(int index) const;

    bool CanAddVertices(int count) const;

    const AsciiString& GetProfilingName();

    int32_t GetStatistic(Statistic which) const { return m_statistics[which]; }
    const _Vector2<float>& GetDefaultTextureCoordinate() const { return m_defaultUV; }
    void SetDefaultTextureCoordinate(const _Vector2<float>& uv) { m_defaultUV = uv; }
    TextureAtlas* GetTextureAtlas() const { return m_textureAtlas.GetPtr(); }
    VertBatchTexture& GetBatchTexture() { return m_batchTexture; }
    TextureAtlasSmartLoader& GetSmartLoader() { return m_smartLoader; }

    const VertBatchVertex* GetVertices() const { return m_vertices; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetMaxVertices() const { return m_maxVertices; }
    int32_t GetHighWaterMark() const { return m_highWaterMark; }
    const std::vector<unsigned short>& GetIndexBuffer() const { return m_indexBuffer; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty() { m_dirty = true; }
    bool GetDebugLayerColours() const { return m_debugLayerColours; }
    void SetDebugLayerColours(bool enabled) { m_debugLayerColours = enabled; }

protected:
    friend class VertBatchLayer;

    // For a derived batch that takes registration steps of its own.
    VertBatchBase(uint16_t atlasWidth, uint16_t atlasHeight, int maxVertices, unsigned a, unsigned b,
                  int32_t extraDelayedAdds);

    // Lays the layers' indices into the index buffer, call after call, recording where each starts.
    void _PackIndices();

    int32_t m_statistics[STAT_COUNT] = {};
    _Vector2<float> m_defaultUV;
    // Held by this batch alone unless someone else takes a reference.
    SmartPtr<TextureAtlas> m_textureAtlas;
    VertBatchTexture m_batchTexture;
    TextureAtlasSmartLoader m_smartLoader;
    std::vector<VertBatchLayer*> m_layers;
    bool m_dirty = true;
    VertBatchVertex* m_vertices = nullptr;
    int32_t m_vertexCount = 0;
    int32_t m_maxVertices = 0;
    int32_t m_highWaterMark = 0;
    std::vector<unsigned short> m_indexBuffer;
    bool m_debugLayerColours = false;
    AsciiString m_profilingName;
};

// The OpenGL ES 2.0 batch: two vertex/index buffer pairs used alternately, so an upload never
// writes into a buffer the previous frame may still be drawing from.
class VertBatch_GLES2 : public VertBatchBase
{
public:
    VertBatch_GLES2(uint16_t atlasWidth, uint16_t atlasHeight, int maxVertices, unsigned a, unsigned b);
    ~VertBatch_GLES2() override;

    void DeviceLost(DisplayManager* device) override;
    void DeviceReset(DisplayManager* device) override;
    void BeginRenderingDrawLayer() override;
    void EndRenderingDrawLayer() override;
    void DrawADrawCall(VertBatchLayer::DrawCall& call, Texture* texture) override;
    void DeleteVBOS() override;
    // Uploads the vertices and every layer's indices when something was added since the last one.
    void RebuildVBO() override;

    int32_t GetCurrentBuffer() const { return m_currentBuffer; }
    bool BuffersCreated() const { return m_buffersCreated; }

private:
    unsigned m_vertexBuffers[2] = {};
    unsigned m_indexBuffers[2] = {};
    uint32_t m_indexBytes[2] = {};
    uint32_t m_vertexBytes[2] = {};
    int32_t m_currentBuffer = 0;
    bool m_buffersCreated = false;
    bool m_buffersBound = false;
};
} // namespace Plinth
