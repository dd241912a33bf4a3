#pragma once

#include "engine/render/ui_convex_hull.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/ui_draw_queue.h"
#include "engine/ui/widgets/component_texture_handler.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
// The base of components that draw free textured triangles instead of a quad. A derived class adds
// its triangles in local space; the list carries them to the screen, clips them to its clipping
// hull and queues them with its texture. The list itself adds none.
class ComponentTriangleList : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using Triangle = Lattice::UIDrawQueue::Triangle;

    ComponentTriangleList();
    ~ComponentTriangleList() override = default;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    virtual PlinthRectangleT<float> GetUVBounds() const;
    void Update(float dt) override;
    void Draw(VertBatchLayer* layer) override;
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;
    void UpdateClipping() override;

    virtual void AddTriangles(std::vector<Triangle>& triangles, float dt);
    virtual _Vector2<float> GetUVCoordPos() const;
    virtual _Vector2<float> GetUVCoordSize() const;

    void UpdateTriLists(float dt);
    void SetTrianglesDirty();
    // Room for this many triangles in every list the triangles pass through, for a list that
    // changes its count every frame (a dial turning) up to a known most.
    void ReserveTriangles(size_t count);
    bool LoadTexture();
    void UpdateDrawQueue();
    // The triangles (a, b, c) and (a, c, d).
    static void AddQuad(std::vector<Triangle>& triangles, const VertBatchVertex& a, const VertBatchVertex& b,
                        const VertBatchVertex& c, const VertBatchVertex& d);

    bool AreTrianglesDirty() const { return m_trianglesDirty == 1; }
    const std::vector<Triangle>& GetTriangles() const { return m_triangles; }
    const std::vector<Triangle>& GetClippedTriangles() const { return m_clippedTriangles; }
    const Lattice::UIDrawQueue& GetDrawQueue() const { return m_drawQueue; }
    ComponentTextureHandler& GetTextureHandler() { return m_textureHandler; }
    // How often the local triangles were rebuilt.
    uint32_t GetTriangleBuilds() const { return m_triangleBuilds; }

private:
    UIProperty<AsciiString> m_texture;
    UIProperty<AsciiString> m_textureAtlas;
    UIProperty<_Vector2<float>> m_texCoordRange;
    UIProperty<_Vector2<float>> m_texCoordPos;
    UIProperty<_Vector2<float>> m_texCoordSize;

    int32_t m_trianglesDirty = 1;
    std::vector<Triangle> m_triangles;
    std::vector<Triangle> m_clippedTriangles;
    Lattice::UIDrawQueue m_drawQueue;
    ComponentTextureHandler m_textureHandler;
    // Kept between clips so a steady frame reuses their storage.
    Lattice::Clipping::UIConvexHull m_triangleHull{3};
    Lattice::Clipping::UIConvexHull m_clippedHull;
    Lattice::Clipping::UIConvexHull m_scratchHull;
    uint32_t m_triangleBuilds = 0;
};

// A polygon cut into triangles by ear clipping; by default a 100 × 100 square. Its corners run
// clockwise on the y-down screen. While a touch holds it, it asks for its corners every frame, so a
// derived shape can follow the finger.
class ComponentPolygon : public ComponentTriangleList
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentPolygon();
    ~ComponentPolygon() override = default;

    void Update(float dt) override;
    void AddTriangles(std::vector<Triangle>& triangles, float dt) override;
    virtual void AddPolygonPoints(VertBatchBuffer& points);

    void HandleTouchDown(Component* component, const _Vector2<float>& point, bool& handled);
    void HandleTouchUp(Component* component, const _Vector2<float>& point, bool& handled);

    const VertBatchBuffer& GetPoints() const { return m_points; }
    bool IsTouched() const { return m_touched == 1; }
    // How often the corners were asked for.
    uint32_t GetPointBuilds() const { return m_pointBuilds; }

private:
    int32_t m_pointsDirty = 1;
    VertBatchBuffer m_points;
    int32_t m_touched = 0;
    uint32_t m_pointBuilds = 0;
    // The remaining corners while clipping, kept for their storage.
    std::vector<uint32_t> m_remaining;
};

namespace TriangleListUtil
{
// Ear clipping of a clockwise (y-down) polygon: a corner is an ear when its triangle turns the
// polygon's way and holds no other corner of the polygon; the first corner is tried after the
// others. Stops, keeping what it found, when no ear is left. `remaining` is scratch storage.
void ClipEars(const VertBatchBuffer& points, std::vector<Lattice::UIDrawQueue::Triangle>& triangles,
              std::vector<uint32_t>& remaining);
} // namespace TriangleListUtil
} // namespace Plinth
