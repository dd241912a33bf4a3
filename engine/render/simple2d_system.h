#pragma once

#include "engine/core/colour.h"
#include "engine/core/delegate.h"
#include "engine/core/matrix.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/quad_custom_vertex.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class Texture;
class Texture2D;
class TextureAtlasPage;

// The texture a page of an atlas draws with: the page's own (TextureAtlasPage::GetTexture), null for
// a null page. A test that has no real atlas may install an override; while one is installed every
// page is answered through it.
using TextureAtlasPageTextureHook = SmartPtr<Texture> (*)(const TextureAtlasPage* page);
void SetTextureAtlasPageTextureHook(TextureAtlasPageTextureHook hook);
SmartPtr<Texture> GetTextureAtlasPageTexture(const TextureAtlasPage* page);

// The normalised depths given to the first and to the last entry of a group.
struct DepthRange
{
    float first;
    float second;

    // The first entry deepest, the last nearest.
    static const DepthRange Full;
};
} // namespace Plinth

// What a queued triangles entry draws. The vertex array is the caller's: it is not copied and must
// stay valid until the frame has been drawn.
struct TriDrawingCache
{
    // When set and its texture is not null, that texture replaces the entry's.
    Plinth::TextureAtlasPage* m_atlasPage;
    _Matrix44<float> m_worldMatrix;
    const QUADCUSTOMVERTEX* m_vertices;
    int32_t m_vertexCount;
    // An IIndexBufferDefinition::PrimType; anything outside 1 to 5 draws nothing.
    int32_t m_primType;
};

namespace Plinth
{
// The deferred 2D renderer. Between _StartFrame and _EndFrame draw calls are queued into the current
// transform group instead of reaching GL; _EndFrame gives every entry a depth from its place in the
// queue and draws the groups, changing GL state only where the next entry needs another value.
// Everything is allocated by _Init, nothing per frame. Render thread only.
class Simple2DSystem
{
public:
    enum DrawCacheKind : int32_t
    {
        DRAWCACHE_QUAD = 0,
        DRAWCACHE_TEXTURE_MESH = 1,
        DRAWCACHE_TRIANGLES = 2,
        DRAWCACHE_CALLBACK = 3,
    };

    enum MeshPart : uint8_t
    {
        MESHPART_WHOLE = 0,
        // The leading, not fully opaque triangles.
        MESHPART_LEADING = 1,
        // The trailing, fully opaque triangles.
        MESHPART_TRAILING = 2,
    };

    // The caller's choice of list: 0 automatic, 1 blended, anything else opaque.
    enum AlphaType : int32_t
    {
        ALPHA_AUTOMATIC = 0,
        ALPHA_BLENDED = 1,
        ALPHA_OPAQUE = 2,
    };

    // One vertex of a drawn quad, handed to GL with stride 20.
    struct Quad3DrawingVert
    {
        float x;
        float y;
        float z;
        float u;
        float v;
    };

    // The geometry of a quad entry.
    struct QuadDrawingCache
    {
        float m_x;
        float m_y;
        float m_width;
        float m_height;
        // Degrees, counter-clockwise in a y-up space.
        float m_rotation;
        float m_uLeft;
        float m_uRight;
        float m_vTop;
        float m_vBottom;
        // The caller's colour with its bytes reversed (alpha, red, green, blue in memory).
        uint32_t m_colour;
        // Writes the four vertices itself; null for the standard rectangle.
        void (*m_vertexCallback)(QuadDrawingCache*, Quad3DrawingVert*);
    };

    // One queued draw.
    struct DrawCache
    {
        SmartPtr<Texture2D> m_texture;
        // Sequence number inside the group: decides the depth and the place in the merged pass.
        uint32_t m_order = 0;
        // A PlinthComparison; -1 keeps the value in force when the pass began.
        int32_t m_depthFunc = -1;
        // PlinthBlendMode values; -1 keeps the pass's value.
        int32_t m_srcBlend = -1;
        int32_t m_destBlend = -1;
        int32_t m_kind = DRAWCACHE_QUAD;
        // 1 in the non-opaque list, 0 in the opaque one.
        uint8_t m_alphaBlend = 0;
        // A QuadDrawingCache (kinds 0 and 1) or a TriDrawingCache (kind 2) from the pools.
        void* m_payload = nullptr;
        Delegate<void(void*)> m_callback;
        void* m_callbackArgument = nullptr;
        // Kind 1 only: which part of the clipped mesh this entry draws. A blended sprite whose mesh
        // has a fully opaque trailing part is queued twice, once per list, and each copy draws only
        // its own part; every other texture-mesh entry draws the whole mesh.
        uint8_t m_meshPart = MESHPART_WHOLE;
    };

    class DrawCacheList
    {
    public:
        DrawCacheList() = default;
        ~DrawCacheList() { Destroy(); }
        DrawCacheList(const DrawCacheList&) = delete;
        DrawCacheList& operator=(const DrawCacheList&) = delete;

        void Init(int capacity);
        void Destroy();

        DrawCache* m_entries = nullptr;
        int32_t m_count = 0;
    };

    struct TransformGroup
    {
        DrawCacheList m_nonOpaque;
        DrawCacheList m_opaque;
        int32_t m_capacity = 0;
        // View and projection combined, row-vector convention.
        _Matrix44<float> m_matrix = _Matrix44<float>::Identity;
    };

    // Scratch shared by the passes of one group.
    struct DrawStateData
    {
        // -1 at the start of each group.
        int32_t m_lastKind = -1;
        Quad3DrawingVert m_verts[4];
        // Whether the entry before the open window of quads was of another kind.
        bool m_windowKindChanged = false;
    };

    // Walks both lists of a group in order: the entry with the smaller order first, the opaque one on
    // a tie.
    class CombinedDrawCacheList
    {
    public:
        class Iterator
        {
        public:
            Iterator(const TransformGroup* group, int32_t nonOpaque, int32_t opaque)
                : m_group(group), m_nonOpaque(nonOpaque), m_opaque(opaque)
            {
            }
            const DrawCache& operator*() const;
            Iterator& operator++();
            bool operator==(const Iterator& other) const
            {
                return m_nonOpaque == other.m_nonOpaque && m_opaque == other.m_opaque;
            }
            bool operator!=(const Iterator& other) const { return !(*this == other); }

        private:
            bool _TakesNonOpaque() const;

            const TransformGroup* m_group;
            int32_t m_nonOpaque;
            int32_t m_opaque;
        };
    };

    // Which part of a texture mesh's index list a pass draws.
    struct QuadMeshIndexSelector_Opaque
    {
    };
    struct QuadMeshIndexSelector_Standard
    {
    };

    static Simple2DSystem* GetInstance();

    // The drawing lists start with room for a busy game frame, so a frame that draws a little more
    // than the ones before it does not grow them.
    Simple2DSystem()
    {
        m_windowQuads.reserve(c_windowQuadRoom);
        m_runVertices.reserve(c_windowQuadRoom * 4);
        m_quadBatches.reserve(c_windowQuadRoom);
    }
    ~Simple2DSystem() { _Destroy(); }
    Simple2DSystem(const Simple2DSystem&) = delete;
    Simple2DSystem& operator=(const Simple2DSystem&) = delete;

    // count caller groups with the given capacities (1000 each when sizes is null), plus the default
    // group; a count below 1 gives three groups.
    void _Init(int count, const int* sizes);
    void _Destroy();
    void _StartFrame();
    // split draws the opaque and the non-opaque list as two passes; otherwise they are merged.
    void _EndFrame(bool split, const DepthRange& range);

    bool IsInFrame() const { return m_inFrame; }

    // Queues a quad centred on position into the current group. A negative width or uRight < uLeft
    // mirrors it; rotation is in degrees, counter-clockwise with y up. orderBias moves the entry's
    // place in the depth order (-1 counts as 0); depthFunc, srcBlend and destBlend of -1 keep the
    // pass's values.
    void _DrawSprite(const SmartPtr<Texture2D>& texture, const _Vector2<float>& position,
                     const _Vector2<float>& size, float rotation, float uLeft, float uRight, float vTop,
                     float vBottom, const Colour& colour,
                     void (*vertexCallback)(QuadDrawingCache*, Quad3DrawingVert*), int alphaType,
                     int orderBias, int depthFunc, int srcBlend, int destBlend);
    // Queues a call of callback(argument) at this point of the current group's order (blended list).
    // The callback may draw anything; the renderer restores its matrices and texture binding after it.
    void _DrawCallback(const Delegate<void(void*)>& callback, void* argument);

    // Queue a triangles entry into the current group (the in-frame paths of the mesh drawer). A null
    // vertex pointer, a count of 0 or less, or a group or pool that is full queues nothing.
    void _QueueTriangles(const QUADCUSTOMVERTEX* vertices, int count, int primType, bool forceAlpha,
                         const SmartPtr<Texture2D>& texture);
    void _QueueTrianglesAtlasPage(const QUADCUSTOMVERTEX* vertices, int count, int primType,
                                  TextureAtlasPage* page);

    // Draws one quad of zero colour and alpha with the texture through the batcher's program and
    // vertex layout, depth test off, blended src/dest (display blend modes): the driver builds that
    // draw's variant while the game loads rather than in the first frame of a run that needs it.
    // The blends meant here (a source factor of one or source alpha, a destination factor of one or
    // one minus source alpha) leave every pixel as it was; the display's state is restored.
    void WarmUpDraw(Texture* texture, int src, int dest);
    // The same through the batcher's program with blending off: the quad lies outside the screen,
    // where the driver still builds the draw's variant but no pixel changes.
    void WarmUpOpaqueDraw(Texture* texture);
    // Where the untextured and vertex-coloured draws take their vertices from: the vertex batches'
    // buffers, the triangle cache's vertices in client memory, or the meshes' vertices streamed
    // to a buffer.
    enum WarmUpLayout : int
    {
        WarmUpVertexBatch,
        WarmUpTriangleCache,
        WarmUpMeshStream,
    };
    // One draw in that layout through its programs (the textured one, or the untextured one for a
    // null texture), blended with the four display blend factors (colour source and destination,
    // alpha source and destination), or with blending off when blend is false. Every factor pair
    // the batches use leaves a pixel as it was under a source of zero colour and alpha; with
    // blending off the quad lies outside the screen.
    void WarmUpBatchDraw(Texture* texture, WarmUpLayout layout, bool blend, int src, int dest, int srcAlpha,
                         int destAlpha);

    // Entries that did not fit since the last _StartFrame: a full list or pool drops what comes after
    // it rather than draw out of the depth order it promises.
    int32_t GetDroppedCount() const { return m_droppedCount; }

    // When true no sprite becomes a texture-mesh entry.
    static bool debug_DisableTextureMesh;

    // Draws a run of quads that share the state of `entry` as one indexed triangle list: four
    // vertices each, two triangles in the strip's order and winding.
    void DrawCacheQuad(const DrawCache& entry, const Quad3DrawingVert* verts, int quadCount, bool kindChanged);
    void DrawCacheTri(const DrawCache& entry, bool kindChanged);

    template <typename Selector, typename Iterator>
    void _DrawCacheList(Selector selector, const TransformGroup& group, Iterator begin, Iterator end,
                        DrawStateData& state, const DepthRange& range);

    bool m_inFrame = false;
    TransformGroup* m_groups = nullptr;
    int32_t m_groupCount = 0;
    QuadDrawingCache* m_quadPool = nullptr;
    int32_t m_quadPoolUsed = 0;
    TriDrawingCache* m_triPool = nullptr;
    int32_t m_triPoolUsed = 0;
    // The length of each pool (kept once per pool).
    int32_t m_quadPoolCapacity = 0;
    int32_t m_triPoolCapacity = 0;
    // The group queue operations write into; callers set it after _StartFrame.
    uint32_t m_currentGroup = 0;
    // The texture this renderer made current last.
    SmartPtr<Texture> m_boundTexture;
    int32_t m_droppedCount = 0;

private:
    // True while this renderer knows GL has no 2D texture bound (it unbound it for an untextured
    // entry and nothing has been bound since).
    bool m_glTextureCleared = false;
    // Which of its two copies of the quad the next warm-up draw reads.
    bool m_warmUpFromSecondCopy = false;
    // The vertices of the open run of quads; kept between frames so a steady frame allocates nothing.
    std::vector<Quad3DrawingVert> m_runVertices;
    // The two triangles of every quad a 16-bit index can reach, made once.
    std::vector<uint16_t> m_quadIndices;

    // Null when the list is full; the caller counts the drop.
    DrawCache* _TakeEntry(TransformGroup& group, bool nonOpaque);
    TransformGroup* _CurrentGroup();
    void _BindTexture(Texture* texture, bool restoreOnUnset);
    // A warm-up draw's blend (off when blend is false), colour of zero and texture.
    void _SetWarmUpState(Texture* texture, bool blend, int src, int dest, int srcAlpha, int destAlpha);
    // x: the clip-space centre of the quad.
    void _WarmUpQuad(Texture* texture, bool blend, int src, int dest, float x);
    // False when the entry was skipped, leaving the state as it was.
    bool _DrawTextureMesh(const DrawCache& entry, float z);
    void _DrawCallbackEntry(const DrawCache& entry);
    // Consecutive quads of a pass form a window that is drawn in batches: a quad joins an earlier
    // batch of the same state when nothing drawn between would have been drawn over it or under it,
    // or when the depth test orders the two whatever comes first, so the frame comes out the same.
    struct WindowQuad
    {
        // Left unset: the window fills every field of a quad it adds, many thousands a frame.
        WindowQuad() {}
        const DrawCache* m_entry;
        Quad3DrawingVert m_verts[4];
        // Normalised device coordinates: left, bottom, right, top.
        float m_box[4];
        // The next quad of the same batch, -1 at its end.
        int32_t m_next;
    };
    struct QuadBatch
    {
        const DrawCache* m_first;
        Texture* m_texture;
        uint32_t m_colour;
        int32_t m_depthFunc;
        int32_t m_srcBlend;
        int32_t m_destBlend;
        uint8_t m_alphaBlend;
        // 0 when the order of its quads and others' matters wherever they meet; otherwise which way
        // the depth test decides between opaque quads (1 nearer wins with less, 2 with greater).
        uint8_t m_depthClass;
        float m_box[4];
        int32_t m_head;
        int32_t m_tail;
        int32_t m_count;
    };
    // What the open pass knows about deciding overlaps, worked out when the first decision is needed.
    struct WindowView
    {
        _Matrix44<float> m_clip;
        // The smallest step between two entries' depths, in model z.
        float m_zStep = 0.0f;
        bool m_probed = false;
        bool m_depthOrders = false;
        // No perspective: w is 1 for every corner.
        bool m_affine = false;
        // One pixel in normalised device coordinates.
        float m_marginX = 0.0f;
        float m_marginY = 0.0f;
    };

    void _StartWindowPass(float zFirst, float zSecond, float entries);
    void _ProbeWindowView();
    void _AddWindowQuad(DrawStateData& state, const DrawCache& entry, const Quad3DrawingVert* verts,
                        int32_t depthFunc, int32_t srcBlend, int32_t destBlend);
    // Whether the quad may share a pixel with the batch, where their order decides what it shows.
    // `questions` is what is left of the quad's allowance of quad-by-quad tests.
    bool _WindowConflict(const WindowQuad& quad, bool depthOrdered, uint8_t depthClass, const QuadBatch& batch,
                         int32_t& questions) const;
    void _FlushQuadWindow(DrawStateData& state);
    // What a widened viewport replaced, for putting it back.
    struct WidenedView
    {
        int32_t m_viewport[4];
        int32_t m_scissor[4];
        bool m_scissorTest;
        _Matrix44<float> m_projection;
    };
    // False (nothing changed) when the viewport cannot be widened far enough to matter.
    bool _WidenViewport(float reach, WidenedView& saved);
    void _RestoreViewport(const WidenedView& saved);

    WindowView m_windowView;
    static constexpr size_t c_windowQuadRoom = 1024;
    std::vector<WindowQuad> m_windowQuads;
    std::vector<QuadBatch> m_quadBatches;
    // The smallest and largest order in the open window: an entry beyond both ties with none of it.
    uint32_t m_windowMinOrder = 0;
    uint32_t m_windowMaxOrder = 0;
    // How far past the viewport the open window's quads reach, in normalised device coordinates
    // (1 at its edge).
    float m_windowReach = 0.0f;
};
} // namespace Plinth
