#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
// A point light that reaches some draw surfaces.
class OmniLightRef : public virtual ReferenceCounter
{
public:
    _Vector3<float> m_position;
    float m_radius = 0.0f;
    _Vector3<float> m_colour;
    float m_intensity = 0.0f;
};

namespace Renderer
{
// The eight viewing directions, by the signs of their components. Static meshes keep one pre-sorted
// face list per entry, and a draw surface's sort axis picks one; the vectors are not normalised.
extern const _Vector3<float> g_sortAxisDirections[8];

// The bounding box kept by meshes, draw surfaces and draw-list entries.
class SceneAABB
{
public:
    SceneAABB();

    void BeginAddingLocalPoints();
    void AddLocalPoint(const _Vector3<float>& p);
    // Whether this box's centre lies nearer along the view direction than other's; equal distances
    // order by a < b, which keeps depth sorting a strict weak order.
    bool IsNearestToView(const SceneAABB& other, const _Vector3<float>& eye, const _Vector3<float>& direction,
                         unsigned a, unsigned b) const;
    bool IsEmpty() const { return m_localMin.x > m_localMax.x; }

    _Vector3<float> m_localMin;
    _Vector3<float> m_localMax;
    _Vector3<float> m_worldMin;
    _Vector3<float> m_worldMax;
    float m_extra6[6] = {};
    float m_extra4[4] = {};
    uint8_t m_bytes[4] = {0, 0, 0, 255};
    bool m_dirty = true;
};

class Scenegraph;

// A copy of what one draw needs: flags, bounds, world matrix and the face order it draws with.
class DrawSurface_Ref
{
public:
    virtual ~DrawSurface_Ref() = default;
    // The eye direction in the surface's own axes, reduced to one of the eight sort axes.
    virtual int CalculateSorting(Scenegraph* scene);

    bool m_flag = false;
    // Sort against the opposite of the eye direction.
    bool m_reverse = false;
    SceneAABB m_bounds;
    void* m_userData = nullptr;
    _Matrix44<float> m_worldMatrix = _Matrix44<float>::Identity;
    int32_t m_sortAxis = 0;
    bool m_erased = false;
    std::vector<SmartPtr<OmniLightRef>> m_omniLights;
};

// A growing array of surface copies with an order array that DepthSort arranges back to front.
class DrawList
{
public:
    virtual ~DrawList() = default;
    // Storage is kept: capacity only grows.
    virtual void Clear();
    virtual void AddDrawSurfaceByMakingACopy(DrawSurface_Ref* surface);
    virtual void DepthSort(const _Vector3<float>& eye, const _Vector3<float>& direction);
    // Marks slot i erased; nothing moves. Slots beyond the count are ignored.
    virtual void Erase(unsigned index);

    uint32_t m_count = 0;
    uint32_t m_growthStep = 100;
    uint32_t m_capacity = 0;
    std::vector<DrawSurface_Ref> m_surfaces;
    std::vector<uint32_t> m_order;
};

// The per-scene record handed to every material's Load and Render.
class Scenegraph
{
public:
    Scenegraph();
    virtual ~Scenegraph() = default;

    // The sign pattern of v in the sort-axis table; 0 when a component is not a number.
    static int GetSortAxisForVector(const _Vector3<float>& v);

    bool m_switch0 = false;
    bool m_switch1 = false;
    bool m_switch2 = true;
    bool m_switch3 = true;
    bool m_drawSkinned = true;
    bool m_drawStatic = true;

    enum Statistic
    {
        Stat_TrianglesDrawn,
        Stat_IndicesDrawn,
        Stat_DrawCalls,
        Stat_ProgramChanges,
        Stat_VertexBytesInUse,
        Stat_IndexBytesInUse,
        Stat_VertexBufferBytesCreated,
        Stat_IndexBufferBytesCreated,
        Stat_VertexBuffersCreated,
        Stat_IndexBuffersCreated,
        Stat_Unused10,
        Stat_Unused11,
        Stat_SkinnedMaterialsDrawn,
        Stat_StaticMaterialsDrawn,
        Stat_Unused14,
        Stat_Count
    };
    int32_t m_stats[Stat_Count] = {};

    _Vector3<float> m_eyePosition;
    _Vector3<float> m_eyeDirection;
    _Vector3<float> m_lightDirection0;
    _Vector3<float> m_lightDirection1;
    _Matrix44<float> m_viewMatrix;
    _Matrix44<float> m_projectionMatrix;
    DrawList m_drawLists[2];
    std::vector<DrawSurface_Ref*> m_surfaces;
    bool m_flagA = false;
    bool m_flagB = false;
    void* m_owner = nullptr;
    AsciiString m_name;
};
} // namespace Renderer
} // namespace Plinth
