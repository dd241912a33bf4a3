#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/weak_ptr.h"
#include "engine/ui/core/entity_exclusive_list.h"
#include "engine/ui/core/game_core_entity.h"
#include "engine/ui/core/ui_render_target_container.h"

#include <cstdint>

namespace Plinth
{
class Component;
struct LayerDefinition;

namespace GameCore
{
// The entity the user interface creates for each of its draw layers.
class DrawLayer : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;

    DrawLayer();

    int GetLayerIndex() const { return m_layerIndex.GetValue(); }
    void SetLayerIndex(int index) { m_layerIndex.SetValue(index); }

private:
    UIProperty<int> m_layerIndex;
};
} // namespace GameCore

// One numbered bucket of the frame's drawing: the components queued into it this frame, in queue
// order, and, when its definition asks for one, the render target the whole layer is drawn into
// instead of the screen. The layer does not own the components it lists; each sits in at most one
// layer at a time, so queueing one again leaves an empty slot where it was.
class ComponentDrawLayer
{
public:
    explicit ComponentDrawLayer(const LayerDefinition& definition);
    virtual ~ComponentDrawLayer();
    ComponentDrawLayer(const ComponentDrawLayer&) = delete;
    ComponentDrawLayer& operator=(const ComponentDrawLayer&) = delete;

    const AsciiString& GetName() const { return m_name; }
    int GetLayerIndex() const { return m_layerIndex; }
    bool IsDepthTestEnabled() const { return m_depthTestEnabled == 1; }
    bool HasRenderTarget() const { return m_hasRenderTarget == 1; }

    // A component marked for deletion is never listed.
    void AddComponent(Component* component);
    void Clear() { m_components.Clear(); }
    // Room for count components at once.
    void Reserve(unsigned int count) { m_components.Reserve(count); }
    bool IsEmpty() const { return m_components.IsEmpty(); }
    // Slots, the empty ones included.
    unsigned int GetCount() const { return m_components.Size(); }
    // Null when the layer is empty.
    GameCore::EntityExclusiveListSlot* const* GetArrayPtr() const
    {
        return m_components.IsEmpty() ? nullptr : &*m_components.Begin();
    }
    // The component of a slot; null for an empty slot or an index past the end.
    Component* GetComponentAt(unsigned int index) const;

    // The highest vertex-batch layer the last pack used; the manager sets it before each use.
    int32_t GetHighestBatchLayer() const { return m_highestBatchLayer; }
    void SetHighestBatchLayer(int32_t layer) { m_highestBatchLayer = layer; }

    WeakPtr<Texture2DRenderTarget> GetRenderTarget() const { return m_renderTarget.GetRenderTarget(); }
    UIRenderTargetContainer& GetRenderTargetContainer() { return m_renderTarget; }
    const UIRenderTargetContainer& GetRenderTargetContainer() const { return m_renderTarget; }
    // New bounds drop the texture, so the next draw makes one of the new size.
    void SetRenderTargetBounds(const PlinthRectangleT<int32_t>& bounds) { m_renderTarget.SetRenderTargetBounds(bounds); }
    void SetRenderTargetModelMatrix(const _Matrix44<float>& matrix) { m_renderTarget.SetRenderTargetModelMatrix(matrix); }
    int32_t GetRenderTargetWidth() const { return m_renderTarget.GetRenderTargetWidth(); }
    int32_t GetRenderTargetHeight() const { return m_renderTarget.GetRenderTargetHeight(); }

private:
    AsciiString m_name;
    int32_t m_layerIndex = -1;
    int32_t m_highestBatchLayer = 0;
    GameCore::EntityExclusiveList m_components;
    int32_t m_hasRenderTarget = 0;
    UIRenderTargetContainer m_renderTarget;
    int32_t m_depthTestEnabled = 0;
};

namespace Lattice
{
// What components find their draw layers through: the manager, for every screen.
class IComponentDrawLayerSource
{
public:
    virtual ~IComponentDrawLayerSource() = default;
    virtual ComponentDrawLayer* GetComponentDrawLayer(int layer) const = 0;
    virtual ComponentDrawLayer* GetComponentDrawLayer(const AsciiString& name) const = 0;
    virtual void AddComponentToDrawQueue(Component* component) = 0;
};
} // namespace Lattice
} // namespace Plinth
