#pragma once

// The interface's running counters, which a statistics report of a connected viewer reads: the UI
// manager makes the object with itself and tells it of every update, component update, layer draw
// request, layer drawn, component drawn, vertex batch drawn, change of the scene tree and change
// of the current touch heat map. The counters only grow; a reader takes differences.

#include <cstdint>

namespace Plinth
{
class Component;
class VertBatchBase;
namespace Lattice
{
namespace Analytics
{
class TouchHeatMap;
class TouchHeatMapContainer;
} // namespace Analytics
} // namespace Lattice

class LatticeStatistics
{
public:
    void OnUpdate() { ++updates; }
    void OnUpdateComponent(const Component*) { ++componentsUpdated; }
    // A layer asked to draw, whether or not it had anything to draw.
    void OnDraw(int) { ++layerDrawRequests; }
    void OnDrawLayer(int) { ++layersDrawn; }
    void OnComponentDraw() { ++componentsDrawn; }
    // The draw calls and triangles of the batch's last draw.
    void AddVertBatchStatistics(const VertBatchBase& batch);
    // A screen loaded on a worker is attached there, so the count is kept atomically.
    void OnSceneGraphChanged() { __atomic_add_fetch(&m_sceneGraphChanges, 1, __ATOMIC_RELAXED); }
    uint64_t GetSceneGraphChangeCount() const { return __atomic_load_n(&m_sceneGraphChanges, __ATOMIC_RELAXED); }
    // Whether a viewer wants the current heat map kept for its report: none watches in this program.
    bool RequiresCurrentHeatMap() const { return false; }
    void OnTouchHeatMapChanged(const Lattice::Analytics::TouchHeatMapContainer*,
                               const Lattice::Analytics::TouchHeatMap* current)
    {
        ++heatMapChanges;
        m_currentHeatMap = current;
    }
    const Lattice::Analytics::TouchHeatMap* GetCurrentHeatMap() const { return m_currentHeatMap; }

    uint64_t updates = 0;
    uint64_t componentsUpdated = 0;
    uint64_t layerDrawRequests = 0;
    uint64_t layersDrawn = 0;
    uint64_t componentsDrawn = 0;
    int64_t batchDrawCalls = 0;
    int64_t batchTriangles = 0;
    uint64_t heatMapChanges = 0;

private:
    uint64_t m_sceneGraphChanges = 0;
    const Lattice::Analytics::TouchHeatMap* m_currentHeatMap = nullptr;
};
} // namespace Plinth
