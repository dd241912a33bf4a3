#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_rotation.h"
#include "engine/ui/core/ui_component_transform.h"
#include "engine/ui/core/ui_docking.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Plinth
{
class ComponentVisual;

namespace Lattice
{
namespace Internal
{
// A map that exists only while it holds something: the first insertion creates it, erasing the
// last element frees it, and reads in between see one shared empty map. Most components never
// track a touch, so most never allocate one.
template <typename Map>
class MapContainer
{
public:
    using key_type = typename Map::key_type;
    using mapped_type = typename Map::mapped_type;
    using const_iterator = typename Map::const_iterator;

    MapContainer() = default;
    MapContainer(const MapContainer& other) : m_map(other.m_map ? new Map(*other.m_map) : nullptr) {}
    MapContainer& operator=(const MapContainer& other)
    {
        if (this != &other)
        {
            Map* copy = other.m_map ? new Map(*other.m_map) : nullptr;
            delete m_map;
            m_map = copy;
        }
        return *this;
    }
    ~MapContainer() { delete m_map; }

    const Map& Get() const { return m_map ? *m_map : s_placeholderMap; }
    bool empty() const { return m_map == nullptr || m_map->empty(); }
    size_t size() const { return m_map ? m_map->size() : 0u; }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const mapped_type* Find(const key_type& key) const
    {
        if (m_map == nullptr)
            return nullptr;
        const auto found = m_map->find(key);
        return found == m_map->end() ? nullptr : &found->second;
    }
    mapped_type* Find(const key_type& key)
    {
        if (m_map == nullptr)
            return nullptr;
        const auto found = m_map->find(key);
        return found == m_map->end() ? nullptr : &found->second;
    }
    mapped_type& Insert(const key_type& key, const mapped_type& value)
    {
        if (m_map == nullptr)
            m_map = new Map();
        return (*m_map)[key] = value;
    }
    bool Erase(const key_type& key)
    {
        if (m_map == nullptr || m_map->erase(key) == 0)
            return false;
        if (m_map->empty())
            clear();
        return true;
    }
    void clear()
    {
        delete m_map;
        m_map = nullptr;
    }
    bool IsAllocated() const { return m_map != nullptr; }

private:
    static inline const Map s_placeholderMap{};
    Map* m_map = nullptr;
};
} // namespace Internal

namespace Anchoring
{
// Which edges of a visual component keep their distance to the same edges of the parent's layout
// bounds.
enum Type : int
{
    None = 0,
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
};

// The four flags together, which is also the mask Validate keeps.
extern const Type All;

Type Combine(Type a, Type b, Type c, Type d);
// The flags within the mask; false when any bit was dropped.
bool Validate(Type flags, Type& out);
bool IsFlagSet(Type flags, Type flag);
// "Top", "Left", "Right", "Bottom" in that order, joined by ", "; "None" without a flag.
AsciiString Serialize(Type flags);
// Names match whole and without regard to case; others give nothing.
Type Deserialize(const AsciiString& text);
// Each child's ApplyAnchorValues, first to last.
void LayoutComponent(Component* component);
} // namespace Anchoring

namespace PercentageLayout
{
// Each child's ApplyPercentageValues, first to last.
void LayoutComponent(Component* component);
} // namespace PercentageLayout
} // namespace Lattice

// The positioned, drawable node of the tree. It places its rectangle in its parent's client space
// (position, origin, scale, rotation about z, width and height), tints itself with its parent's
// colour, lays out its children by percentages, anchors and docking, caches its local and
// absolute transforms, clips its children to its own outline and tracks several touches at once.
// Everything derived is refreshed lazily by the update passes as the change tags say.
class ComponentVisual : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using VisualTouchEvent = UIEvent<ComponentVisual*, const UITouchInfo&>;
    using TouchMap = Lattice::Internal::MapContainer<std::map<uint32_t, UITouchInfo>>;

    ComponentVisual();
    ~ComponentVisual() override;

    // --- Entity and component overrides (component_visual.cpp) ---
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    // With "holdsInput" the component takes a touch that goes down on it and the focus with it, so
    // the rest of that touch stays with it and away from the game.
    void OnTouchDown(const _Vector2<float>& point, bool& handled) override;
    GameCore::GameCoreEntity* Clone() const override;
    bool GetStrictSortChildren() const override;
    bool GetMultiTouchEnabled() const override { return m_multiTouchEnabled.GetValue(); }
    bool GetBlocksInputFromGame() const override { return m_blocksInputFromGame.GetValue(); }
    void PostCreate() override { Component::PostCreate(); }
    void Update(float dt) override;
    void PostUpdate() override;
    void UpdateCachedFields() override;
    void InvalidateLayout() override { m_layoutValid = false; }
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;
    void PrepareToSave() override;
    AsciiString ToString() const override;
    // Outline of the part of this component that is not clipped away; empty off screen.
    const Lattice::Clipping::UIConvexHull& GetConvexHull() const override { return m_clippedConvexHull; }
    void ReserveDrawStorage() override;

    // --- Bounds and layout (component_visual_layout.cpp) ---
    PlinthRectangleT<float> GetClientBounds() const override;
    PlinthRectangleT<float> GetClientSpaceLayoutBounds() const override { return GetClientBounds(); }
    PlinthRectangleT<float> GetLayoutMargins() const override;
    PlinthRectangleT<float> GetScreenBounds() const override;
    void ApplyAnchorValues() override;
    void ApplyPercentageValues() override;
    virtual PlinthRectangleT<float> GetLocalBounds() const;
    virtual void SetLocalBounds(const PlinthRectangleT<float>& bounds);
    virtual void PerformLayout();
    void SetLayoutMargins(const PlinthRectangleT<float>& margins);
    void InvalidateParentLayout();
    void UpdateLayout();
    void CalculateAnchorValues();
    void SetAnchoring(Lattice::Anchoring::Type flags);
    void SetDock(Lattice::UIDock::UIDock dock);
    Lattice::Anchoring::Type GetAnchoring() const { return m_anchoring; }
    Lattice::UIDock::UIDock GetDock() const { return m_dock; }
    bool IsDocked() const { return m_dock != Lattice::UIDock::None; }
    bool IsAnchored() const { return m_anchoring != Lattice::Anchoring::None; }
    bool GetLayoutValid() const { return m_layoutValid; }

    // --- Transforms, colour, clipping and on-screen state (component_visual_transform.cpp) ---
    const UIComponentTransform& GetLocalTransform() const override;
    const UIComponentTransform& GetAbsoluteTransform() const override;
    bool IsAbsoluteTransformInvertible() const override;
    const UIComponentTransform& GetAbsoluteTransformInverse() const override;
    // Fresh up to the top, without trusting any cache; stores the result when there is a parent.
    UIComponentTransform CalculateAbsoluteTransform() const override;
    // local x parent, with the stretch correction for axes that do not allow stretching.
    virtual void CalculateAbsoluteTransform(const UIComponentTransform& parent, const UIComponentTransform& local,
                                            UIComponentTransform& out) const;
    const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const override;
    Colour GetAbsoluteColour() const override { return m_absoluteColour; }
    virtual void OnAbsoluteColourChanged() {}
    virtual void UpdateClipping();
    virtual void GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const;
    // The origin marker: two 10-unit lines crossing at the origin point, appended as a line list.
    virtual void DrawOrigin(Colour colour, std::vector<VertBatchVertex>& lines) const;
    _Vector3<float> GetOriginFromPosition() const;
    void UpdateLocalToWorld();
    _Vector3<float> GetAbsolutePosition() const;
    _Vector3<float> CalculateAbsolutePosition() const;
    // Both place the rectangle's top-left corner at the point.
    void SetAbsolutePosition(const _Vector3<float>& point);
    void SetLocalTopLeft(const _Vector3<float>& point);
    void UpdateAbsoluteColour();
    void UpdateIsOnScreenState();
    void CalculateClippedConvexHull();
    // The refresh steps of PostUpdate without the component's own post-update, once the component
    // has finished loading; before that (a tree still being built) the first update does them.
    void InitAsync() override;
    // Layout, then the change tags, when visible.
    void UpdateVisual();
    const _Vector3<float>& GetWorldPosition() const { return m_worldPosition; }
    float GetWorldRotation() const { return m_worldRotation; }
    const _Vector3<float>& GetWorldScale() const { return m_worldScale; }
    bool GetIsOnScreen() const { return m_isOnScreen; }
    bool GetNeedsClipHull() const { return m_needsClipHull; }
    // How many times this component rebuilt its absolute transform (UpdateLocalToWorld).
    uint32_t GetLocalToWorldCount() const { return m_localToWorldCount; }

    // --- Multi-touch tracking (component_visual_touch.cpp) ---
    void OnMultiTouchDown(const UITouchInfo& touch, bool& handled) override;
    void OnMultiTouchMoved(const UITouchInfo& touch, bool& handled) override;
    void OnMultiTouchUp(const UITouchInfo& touch, bool& handled) override;
    virtual void OnFirstMultiTouchDown(const UITouchInfo& touch);
    virtual void OnLastMultiTouchUp(const UITouchInfo& touch);
    void UpdateMultiTouch();
    void DropAllMultiTouches();
    const UITouchInfo* GetExistingTouchInfo(uint32_t touchId) const;
    bool EraseCachedTouchInfo(uint32_t touchId);
    const TouchMap& GetCachedTouches() const { return m_cachedTouches; }
    VisualTouchEvent& GetOnFirstMultiTouchDownEvent() { return m_onFirstMultiTouchDownEvent; }
    VisualTouchEvent& GetOnLastMultiTouchUpEvent() { return m_onLastMultiTouchUpEvent; }
    // --- end of multi-touch tracking ---

    // --- Properties ---
    const _Vector3<float>& GetPosition() const { return m_position.GetValue(); }
    void SetPosition(const _Vector3<float>& value) { m_position.SetValue(value); }
    const _Vector3<float>& GetOrigin() const { return m_origin.GetValue(); }
    void SetOrigin(const _Vector3<float>& value) { m_origin.SetValue(value); }
    bool GetOriginFromCenter() const { return m_originFromCenter.GetValue(); }
    void SetOriginFromCenter(bool value) { m_originFromCenter.SetValue(value); }
    const _Vector3<float>& GetScale() const { return m_scale.GetValue(); }
    void SetScale(const _Vector3<float>& value) { m_scale.SetValue(value); }
    Colour GetColour() const { return m_colour.GetValue(); }
    void SetColour(Colour value) { m_colour.SetValue(value); }
    float GetWidth() const { return m_width.GetValue(); }
    void SetWidth(float value) { m_width.SetValue(value); }
    float GetHeight() const { return m_height.GetValue(); }
    void SetHeight(float value) { m_height.SetValue(value); }
    _Vector2<float> GetSize() const { return _Vector2<float>(GetWidth(), GetHeight()); }
    void SetSize(const _Vector2<float>& size)
    {
        SetWidth(size.x);
        SetHeight(size.y);
    }
    bool GetHoldsInput() const { return m_holdsInput.GetValue(); }
    bool GetAllowStretchX() const { return m_allowStretchX.GetValue(); }
    void SetAllowStretchX(bool value) { m_allowStretchX.SetValue(value); }
    bool GetAllowStretchY() const { return m_allowStretchY.GetValue(); }
    void SetAllowStretchY(bool value) { m_allowStretchY.SetValue(value); }
    const ComponentRotation& GetRotation() const { return m_rotation.GetValue(); }
    void SetRotation(const ComponentRotation& value) { m_rotation.SetValue(value); }
    bool GetClipsChildren() const { return m_clipsChildren.GetValue(); }
    void SetClipsChildren(bool value) { m_clipsChildren.SetValue(value); }
    bool GetStrictSorting() const { return m_strictSorting.GetValue(); }
    bool GetAlphaBlendEnabled() const { return m_alphaBlendEnabled.GetValue(); }
    bool GetDisplaceAtDock() const { return m_displaceAtDock.GetValue(); }
    void SetDisplaceAtDock(bool value) { m_displaceAtDock.SetValue(value); }
    bool GetRetainsMultiTouchOwnership() const { return m_retainsMultiTouchOwnership.GetValue(); }
    bool GetTouchHotLoadingSupported() const { return m_touchHotLoadingSupported.GetValue(); }
    bool GetInheritColour() const { return m_inheritColour.GetValue(); }
    void SetInheritColour(bool value) { m_inheritColour.SetValue(value); }
    const _Vector4<float>& GetAnchorValues() const { return m_anchorValues.GetValue(); }
    void SetAnchorValues(const _Vector4<float>& value) { m_anchorValues.SetValue(value); }

protected:
    // Widgets that draw their own clipped outline set this in their constructors.
    void SetNeedsClipHull(bool value) { m_needsClipHull = value; }

private:
    void RefreshVisualState();
    void ApplyDockOrAnchorChange();
    bool ParentMaintainsViewport(bool& height, bool& width) const;

    // Registered properties, in the order the property map lists them.
    UIProperty<_Vector3<float>> m_position;
    UIProperty<_Vector3<float>> m_origin;
    UIProperty<bool> m_originFromCenter;
    UIProperty<_Vector3<float>> m_scale;
    UIProperty<Colour> m_colour;
    UIProperty<float> m_width;
    UIProperty<float> m_height;
    UIProperty<bool> m_holdsInput;
    UIProperty<bool> m_blocksInputFromGame;
    UIProperty<bool> m_allowStretchX;
    UIProperty<bool> m_allowStretchY;
    UIProperty<ComponentRotation> m_rotation;
    UIProperty<bool> m_clipsChildren;
    UIProperty<bool> m_strictSorting;
    UIProperty<bool> m_strictSortChildren;
    UIProperty<bool> m_alphaBlendEnabled;
    UIProperty<AsciiString> m_dockName;
    UIProperty<bool> m_displaceAtDock;
    UIProperty<float> m_layoutMarginsTop;
    UIProperty<float> m_layoutMarginsLeft;
    UIProperty<float> m_layoutMarginsRight;
    UIProperty<float> m_layoutMarginsBottom;
    UIProperty<bool> m_multiTouchEnabled;
    UIProperty<bool> m_retainsMultiTouchOwnership;
    UIProperty<bool> m_inheritColour;
    UIProperty<AsciiString> m_anchorName;
    UIProperty<_Vector4<float>> m_anchorValues;
    UIProperty<bool> m_touchHotLoadingSupported;
    UIProperty<bool> m_percentagePositionEnabledX;
    UIProperty<bool> m_percentagePositionEnabledY;
    UIProperty<_Vector2<float>> m_percentagePosition;
    UIProperty<bool> m_percentageSizeEnabledX;
    UIProperty<bool> m_percentageSizeEnabledY;
    UIProperty<_Vector2<float>> m_percentageSize;
    UIProperty<bool> m_percentageUseMargins;

    // Cached state.
    bool m_parentStrictSort = true;
    mutable UIComponentTransform m_absoluteTransform;
    mutable int32_t m_inverseStale = 0;
    mutable int32_t m_isInvertible = 1;
    mutable UIComponentTransform m_absoluteTransformInverse;
    _Vector3<float> m_worldPosition{0.0f, 0.0f, 0.0f};
    float m_worldRotation = 0.0f;
    _Vector3<float> m_worldScale{1.0f, 1.0f, 1.0f};
    mutable _Vector3<float> m_absolutePosition{0.0f, 0.0f, 0.0f};
    Colour m_absoluteColour = Colour::White;
    Lattice::Clipping::UIConvexHull m_localClipHull;
    Lattice::Clipping::UIConvexHull m_clippedConvexHull;
    Lattice::Clipping::UIConvexHull m_clipScratchHull;
    bool m_needsClipHull = false;
    bool m_layoutValid = false;
    bool m_isOnScreen = true;
    Lattice::UIDock::UIDock m_dock = Lattice::UIDock::None;
    mutable int32_t m_localTransformValid = 0;
    mutable UIComponentTransform m_localTransform;
    TouchMap m_cachedTouches;
    Lattice::Anchoring::Type m_anchoring = Lattice::Anchoring::None;
    uint32_t m_localToWorldCount = 0;
    VisualTouchEvent m_onFirstMultiTouchDownEvent{this};
    VisualTouchEvent m_onLastMultiTouchUpEvent{this};
};
} // namespace Plinth
