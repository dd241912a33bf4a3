// The visual component's registration, properties, change handling and per-frame refresh, and the
// plain component's pass-through forms of the layout and colour queries.
#include "engine/ui/core/component_visual.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_types.h"

#include <algorithm>
#include <string>

namespace Plinth
{
namespace
{
// Built once per process; every instance binds its members to these in table order.
#define PLINTH_VISUAL_DECLARATION(function, type, name, ...)                                               \
    const UIPropertyDeclarationHeader<type>& function()                                                    \
    {                                                                                                      \
        static const UIPropertyDeclarationHeader<type> s_declaration(name, __VA_ARGS__);                   \
        return s_declaration;                                                                              \
    }

// Each of these lines defines a function with its own static declaration, built on the first call
// rather than at program start. A component constructed during static initialisation therefore
// still finds its declarations ready. The values after the name are the default, so an untouched
// component is 100 by 100, unscaled and white.
PLINTH_VISUAL_DECLARATION(PositionDeclaration, _Vector3<float>, "position", _Vector3<float>(0.0f, 0.0f, 0.0f))
PLINTH_VISUAL_DECLARATION(OriginDeclaration, _Vector3<float>, "origin", _Vector3<float>(0.0f, 0.0f, 0.0f))
PLINTH_VISUAL_DECLARATION(OriginFromCenterDeclaration, bool, "originFromCenter", false)
PLINTH_VISUAL_DECLARATION(ScaleDeclaration, _Vector3<float>, "scale", _Vector3<float>(1.0f, 1.0f, 1.0f))
PLINTH_VISUAL_DECLARATION(ColourDeclaration, Colour, "colour", Colour(0xFFFFFFFFu))
PLINTH_VISUAL_DECLARATION(WidthDeclaration, float, "width", 100.0f)
PLINTH_VISUAL_DECLARATION(HeightDeclaration, float, "height", 100.0f)
PLINTH_VISUAL_DECLARATION(HoldsInputDeclaration, bool, "holdsInput", false)
PLINTH_VISUAL_DECLARATION(BlocksInputDeclaration, bool, "blocksinputfromgame", false)
PLINTH_VISUAL_DECLARATION(AllowStretchXDeclaration, bool, "allowStretchX", true)
PLINTH_VISUAL_DECLARATION(AllowStretchYDeclaration, bool, "allowStretchY", true)
PLINTH_VISUAL_DECLARATION(RotationDeclaration, ComponentRotation, "rotation", ComponentRotation(0.0f, 0.0f, 0.0f))
PLINTH_VISUAL_DECLARATION(ClipsChildrenDeclaration, bool, "clipsChildren", true)
PLINTH_VISUAL_DECLARATION(StrictSortingDeclaration, bool, "strictSorting", true)
PLINTH_VISUAL_DECLARATION(StrictSortChildrenDeclaration, bool, "strictSortChildren", true)
PLINTH_VISUAL_DECLARATION(AlphaBlendEnabledDeclaration, bool, "alphaBlendEnabled", true)
PLINTH_VISUAL_DECLARATION(DockDeclaration, AsciiString, "dock", AsciiString("None"))
PLINTH_VISUAL_DECLARATION(DisplaceAtDockDeclaration, bool, "displaceAtDock", true)
PLINTH_VISUAL_DECLARATION(LayoutMarginsTopDeclaration, float, "layoutMarginsTop", 0.0f)
PLINTH_VISUAL_DECLARATION(LayoutMarginsLeftDeclaration, float, "layoutMarginsLeft", 0.0f)
PLINTH_VISUAL_DECLARATION(LayoutMarginsRightDeclaration, float, "layoutMarginsRight", 0.0f)
PLINTH_VISUAL_DECLARATION(LayoutMarginsBottomDeclaration, float, "layoutMarginsBottom", 0.0f)
PLINTH_VISUAL_DECLARATION(MultiTouchEnabledDeclaration, bool, "multiTouchEnabled", false)
PLINTH_VISUAL_DECLARATION(RetainsMultiTouchDeclaration, bool, "retainsMultiTouchOwnership", false)
PLINTH_VISUAL_DECLARATION(InheritColourDeclaration, bool, "inheritColour", true)
PLINTH_VISUAL_DECLARATION(AnchorDeclaration, AsciiString, "anchor", AsciiString())
PLINTH_VISUAL_DECLARATION(AnchorValuesDeclaration, _Vector4<float>, "anchorValues",
                          _Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f))
PLINTH_VISUAL_DECLARATION(TouchHotLoadingDeclaration, bool, "touchHotLoadingSupported", true)
PLINTH_VISUAL_DECLARATION(PercentagePositionXDeclaration, bool, "percentagePositionEnabledX", false)
PLINTH_VISUAL_DECLARATION(PercentagePositionYDeclaration, bool, "percentagePositionEnabledY", false)
PLINTH_VISUAL_DECLARATION(PercentagePositionDeclaration, _Vector2<float>, "percentagePosition",
                          _Vector2<float>(-1.0f, -1.0f))
PLINTH_VISUAL_DECLARATION(PercentageSizeXDeclaration, bool, "percentageSizeEnabledX", false)
PLINTH_VISUAL_DECLARATION(PercentageSizeYDeclaration, bool, "percentageSizeEnabledY", false)
PLINTH_VISUAL_DECLARATION(PercentageSizeDeclaration, _Vector2<float>, "percentageSize", _Vector2<float>(-1.0f, -1.0f))
PLINTH_VISUAL_DECLARATION(PercentageUseMarginsDeclaration, bool, "percentageUseMargins", false)

#undef PLINTH_VISUAL_DECLARATION

// The properties styles may set; every other name belongs to the instance alone.
const char* const c_styleProperties[] = {
    "origin",         "originFromCenter",  "colour",           "holdsInput",         "blocksinputfromgame",
    "allowStretchX",  "allowStretchY",     "clipsChildren",    "alphaBlendEnabled",  "layoutMarginsTop",
    "layoutMarginsLeft", "layoutMarginsRight", "layoutMarginsBottom",
};
} // namespace

// --- Plain components' pass-through forms ---------------------------------------------------------

void Component::InvalidateLayout()
{
    // A plain component keeps no layout of its own, so the request climbs until a visual ancestor
    // clears its layout flag and stops it there. With no parent nothing happens.
    if (m_parent)
        m_parent->InvalidateLayout();
}

// Plain components are transparent to layout: a child below one is measured against the nearest
// ancestor that has real bounds. A chain that ends without one gives a default rectangle.
PlinthRectangleT<float> Component::GetClientSpaceLayoutBounds() const
{
    return m_parent ? m_parent->GetClientSpaceLayoutBounds() : PlinthRectangleT<float>();
}

// Margins come from the same ancestor as the layout bounds, so the two stay consistent for a child
// placed through a plain component.
PlinthRectangleT<float> Component::GetLayoutMargins() const
{
    return m_parent ? m_parent->GetLayoutMargins() : PlinthRectangleT<float>();
}

void Component::ApplyAnchorValues()
{
    // The layout pass goes straight through to the children, so visual components below a plain
    // one are still placed. The next sibling is read after the child's call returns, so a child
    // must stay linked in the list while it applies its values.
    for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->ApplyAnchorValues();
}

void Component::ApplyPercentageValues()
{
    for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->ApplyPercentageValues();
}

Colour Component::GetAbsoluteColour() const
{
    // White is the answer at the top of the tree when no ancestor supplies a tint.
    return m_parent ? m_parent->GetAbsoluteColour() : Colour::White;
}

// --- Registration ---------------------------------------------------------------------------------

UIComponentTypeInfo ComponentVisual::TypeInfo("ComponentVisual", GenerateCustomTypeId(), 1,
                                              &Component::GetContracts, &Component::TypeInfo,
                                              new GameCore::Entities::EntityBuilder<ComponentVisual>("ComponentVisual"));

void ComponentVisual::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentVisual::ComponentVisual()
{
    // OnPropertyChanged recognises a property by comparing entry pointers from these members. A
    // new property needs a declaration, an Init call here in member order and, if derived state
    // depends on it, a condition in OnPropertyChanged.
    m_position.Init(this, PositionDeclaration());
    m_origin.Init(this, OriginDeclaration());
    m_originFromCenter.Init(this, OriginFromCenterDeclaration());
    m_scale.Init(this, ScaleDeclaration());
    m_colour.Init(this, ColourDeclaration());
    m_width.Init(this, WidthDeclaration());
    m_height.Init(this, HeightDeclaration());
    m_holdsInput.Init(this, HoldsInputDeclaration());
    m_blocksInputFromGame.Init(this, BlocksInputDeclaration());
    m_allowStretchX.Init(this, AllowStretchXDeclaration());
    m_allowStretchY.Init(this, AllowStretchYDeclaration());
    m_rotation.Init(this, RotationDeclaration());
    m_clipsChildren.Init(this, ClipsChildrenDeclaration());
    m_strictSorting.Init(this, StrictSortingDeclaration());
    m_strictSortChildren.Init(this, StrictSortChildrenDeclaration());
    m_alphaBlendEnabled.Init(this, AlphaBlendEnabledDeclaration());
    m_dockName.Init(this, DockDeclaration());
    m_displaceAtDock.Init(this, DisplaceAtDockDeclaration());
    m_layoutMarginsTop.Init(this, LayoutMarginsTopDeclaration());
    m_layoutMarginsLeft.Init(this, LayoutMarginsLeftDeclaration());
    m_layoutMarginsRight.Init(this, LayoutMarginsRightDeclaration());
    m_layoutMarginsBottom.Init(this, LayoutMarginsBottomDeclaration());
    m_multiTouchEnabled.Init(this, MultiTouchEnabledDeclaration());
    m_retainsMultiTouchOwnership.Init(this, RetainsMultiTouchDeclaration());
    m_inheritColour.Init(this, InheritColourDeclaration());
    m_anchorName.Init(this, AnchorDeclaration());
    m_anchorValues.Init(this, AnchorValuesDeclaration());
    m_touchHotLoadingSupported.Init(this, TouchHotLoadingDeclaration());
    m_percentagePositionEnabledX.Init(this, PercentagePositionXDeclaration());
    m_percentagePositionEnabledY.Init(this, PercentagePositionYDeclaration());
    m_percentagePosition.Init(this, PercentagePositionDeclaration());
    m_percentageSizeEnabledX.Init(this, PercentageSizeXDeclaration());
    m_percentageSizeEnabledY.Init(this, PercentageSizeYDeclaration());
    m_percentageSize.Init(this, PercentageSizeDeclaration());
    m_percentageUseMargins.Init(this, PercentageUseMarginsDeclaration());

    // The event names are static and shared by all instances, while the events registered under
    // them are this instance's own members.
    static const UIEventName s_firstDown("OnFirstMultiTouchDownEvent");
    static const UIEventName s_lastUp("OnLastMultiTouchUpEvent");
    AddEvent(s_firstDown, &m_onFirstMultiTouchDownEvent);
    AddEvent(s_lastUp, &m_onLastMultiTouchUpEvent);
}

ComponentVisual::~ComponentVisual()
{
    // This frees the touch map directly and raises no last-touch-up event, so listeners are not
    // called on a component that is being destroyed.
    m_cachedTouches.clear();
}

// The base makes the copy, and this override adds the cached transforms and colour so that the
// clone can answer queries before its first refresh. If the cast fails, the base's entity is
// returned as it is. Tracked touches are not carried over here.
GameCore::GameCoreEntity* ComponentVisual::Clone() const
{
    GameCore::GameCoreEntity* entity = Component::Clone();
    ComponentVisual* clone = TryCast<ComponentVisual>(entity);
    if (clone != nullptr)
    {
        clone->m_absoluteTransform = m_absoluteTransform;
        // The inverse, its invertible flag and its stale flag must travel together. Copying the
        // inverse without the stale flag could make an outdated matrix look current in the clone.
        clone->m_absoluteTransformInverse = m_absoluteTransformInverse;
        clone->m_isInvertible = m_isInvertible;
        clone->m_inverseStale = m_inverseStale;
        clone->m_absoluteColour = m_absoluteColour;
    }
    return entity;
}

bool ComponentVisual::GetStrictSortChildren() const
{
    // Both the component's own setting and the parent's answer must be true. The parent's part is
    // the value cached by UpdateCachedFields, so a change above is seen only after that has run
    // again.
    return m_strictSortChildren.GetValue() && m_parentStrictSort;
}

// The answer comes from the table alone and the base is not asked. Position, scale, width and
// height are absent from it and give false, so a style cannot move or resize an instance.
bool ComponentVisual::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    for (const char* style : c_styleProperties)
    {
        if (name.EqualsI(AsciiString(style)))
            return true;
    }
    return false;
}

void ComponentVisual::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    // The base handles the touch first. Without "holdsInput" the handled flag stays as the base
    // left it; with it the flag is forced to true, and focus is requested only if the component
    // lacks it.
    Component::OnTouchDown(point, handled);
    if (!m_holdsInput.GetValue())
        return;
    handled = true;
    if (!HasFocus())
        RequestFocus();
}

// --- Property changes -----------------------------------------------------------------------------

void ComponentVisual::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    // The base is told even when the entry is null; only the comparisons below need a real entry.
    Component::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;

    // Every test is pointer identity, so at most one property matches per call. The last four
    // entries belong to the base component and are fetched through its accessors.
    const bool isPosition = entry == m_position.GetEntry();
    const bool isRotation = entry == m_rotation.GetEntry();
    const bool isScale = entry == m_scale.GetEntry();
    const bool isOrigin = entry == m_origin.GetEntry();
    const bool isOriginFromCenter = entry == m_originFromCenter.GetEntry();
    const bool isStretch = entry == m_allowStretchX.GetEntry() || entry == m_allowStretchY.GetEntry();
    const bool isWidth = entry == m_width.GetEntry();
    const bool isHeight = entry == m_height.GetEntry();
    const bool isEnabled = entry == GetEnabledEntry();
    const bool isVisible = entry == GetVisibleEntry();
    const bool isUpdating = entry == GetUpdatingEntry();
    const bool isInputEnabled = entry == GetInputEnabledEntry();

    if (isPosition || isRotation || isScale)
    {
        MarkTransformChanged();
        MarkClippingChanged();
        // These three values feed the cached local transform, so it is dropped here and rebuilt
        // when next needed.
        m_localTransformValid = 0;
    }
    else if (isOrigin || isOriginFromCenter || isStretch || isVisible || isEnabled || isUpdating)
    {
        MarkTransformChanged();
        MarkClippingChanged();
    }

    // The text properties are turned into their enum forms before the loading check. Names read
    // while loading therefore already count when OnFinishedLoading asks IsDocked and IsAnchored.
    if (entry == m_dockName.GetEntry())
        SetDock(Lattice::UIDock::Deserialize(m_dockName.GetValue()));
    else if (entry == m_anchorName.GetEntry())
        SetAnchoring(Lattice::Anchoring::Deserialize(m_anchorName.GetValue()));

    // Layout work is skipped while properties are still arriving, since sizes and parents may be
    // incomplete. OnFinishedLoading then marks clipping and layout once for all of them.
    if (!IsLoaded())
        return;

    if (isWidth)
    {
        MarkClippingChanged();
        InvalidateLayout();
    }
    if (isHeight || entry == m_clipsChildren.GetEntry() || entry == m_strictSorting.GetEntry() ||
        entry == m_strictSortChildren.GetEntry())
        MarkClippingChanged();
    if (isHeight || isOrigin || isOriginFromCenter || entry == m_layoutMarginsTop.GetEntry() ||
        entry == m_layoutMarginsLeft.GetEntry() || entry == m_layoutMarginsRight.GetEntry() ||
        entry == m_layoutMarginsBottom.GetEntry())
        InvalidateLayout();

    // Any change to the component's own geometry renews its anchor distances and asks the parent
    // to lay out again. For example, a new width on a loaded component marks clipping, invalidates
    // its own layout, recalculates the anchors and invalidates the parent's layout. SetSize sets
    // width and height separately, so this can run twice.
    if (isPosition || isRotation || isScale || isWidth || isHeight || isOrigin || isOriginFromCenter || isStretch)
    {
        CalculateAnchorValues();
        InvalidateParentLayout();
    }

    // Only a docked component takes part in the parent's docking, so for others these changes need
    // no new layout.
    if (IsDocked() && (isEnabled || isUpdating || entry == m_displaceAtDock.GetEntry()))
        InvalidateParentLayout();

    // The percentage values matter only while a switch for either axis is on. Setting
    // "percentagePosition" with both position switches off invalidates nothing, but turning a
    // switch on later does, so the stored value is then picked up.
    const bool positionByPercent =
        m_percentagePositionEnabledX.GetValue() || m_percentagePositionEnabledY.GetValue();
    const bool sizeByPercent = m_percentageSizeEnabledX.GetValue() || m_percentageSizeEnabledY.GetValue();
    if (entry == m_percentagePositionEnabledX.GetEntry() || entry == m_percentagePositionEnabledY.GetEntry() ||
        entry == m_percentageSizeEnabledX.GetEntry() || entry == m_percentageSizeEnabledY.GetEntry() ||
        entry == m_percentageUseMargins.GetEntry() ||
        (entry == m_percentagePosition.GetEntry() && positionByPercent) ||
        (entry == m_percentageSize.GetEntry() && sizeByPercent))
        InvalidateParentLayout();

    // Only the property that has just changed is tested, and only for a change to false. Turning
    // something on, or showing a component that is still disabled, drops no touches.
    const bool turnedOff = (isEnabled && !GetEnabledEntry()->GetValue()) ||
                           (isInputEnabled && !GetInputEnabledEntry()->GetValue()) ||
                           (isVisible && !GetVisibleEntry()->GetValue()) ||
                           (isUpdating && !GetUpdatingEntry()->GetValue());
    if (turnedOff)
        DropAllMultiTouches();
}

// This makes up for the layout work that OnPropertyChanged skipped during loading. The parent is
// involved only when docking or anchoring makes this component's place depend on it.
void ComponentVisual::OnFinishedLoading()
{
    Component::OnFinishedLoading();
    MarkClippingChanged();
    InvalidateLayout();
    if (IsDocked() || IsAnchored())
        InvalidateParentLayout();
}

// --- Per-frame refresh ----------------------------------------------------------------------------

void ComponentVisual::Update(float dt)
{
    Component::Update(dt);
    // Touches are processed before the visual update, so layout changes they cause are handled in
    // the same frame.
    if (GetShouldProcessMultiTouch())
        UpdateMultiTouch();
    UpdateVisual();
}

void ComponentVisual::UpdateVisual()
{
    // A hidden component returns before the layout check, so an invalid layout waits here until
    // the component is visible again.
    if (!IsVisible())
        return;
    UpdateChangeTags();
    // The flag is not set here, so PerformLayout and its overrides are responsible for it. An
    // override that leaves it false is run again on every pass.
    if (!m_layoutValid)
        PerformLayout();
}

void ComponentVisual::PostUpdate()
{
    // This repeats the visual update after the base's post-update, which catches layouts
    // invalidated since Update ran.
    Component::PostUpdate();
    RefreshVisualState();
}

void ComponentVisual::InitAsync()
{
    Component::InitAsync();
    if (IsLoaded())
        RefreshVisualState();
}

// The order matters. The change tags are brought up to date before they are tested, the absolute
// transform is rebuilt before the on-screen test, and clipping comes last because the clipped
// outline is empty off screen. Colour has no tag in OnPropertyChanged, so it is recalculated on
// every refresh.
void ComponentVisual::RefreshVisualState()
{
    UpdateVisual();
    UpdateAbsoluteColour();
    if (GetTransformChanged())
        UpdateLocalToWorld();
    UpdateIsOnScreenState();
    if (GetClippingChanged())
        UpdateClipping();
}

void ComponentVisual::UpdateCachedFields()
{
    Component::UpdateCachedFields();
    const Component* parent = GetParent();
    // This is refreshed before the early return below, so hidden and off-screen components also
    // keep a current value. A component without a parent counts as strictly sorted.
    m_parentStrictSort = parent ? parent->GetStrictSortChildren() : true;
    if (!m_isOnScreen || !IsVisible())
        return;
    // When a clipped outline is in use, its bounding box is already limited to the visible part
    // and needs no further intersection.
    if (m_clipsChildren.GetValue() || m_needsClipHull)
    {
        const Lattice::Clipping::UIConvexHull& hull = GetConvexHull();
        if (hull.IsEmpty())
            return;
        const PlinthRectangleT<float> bounds = hull.GetBounds();
        SetCachedBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
        return;
    }
    const PlinthRectangleT<float> clip = GetScreenSpaceClippingBounds().GetBounds();
    const PlinthRectangleT<float> screen = GetScreenBounds();
    // Without an outline, the visible area is the overlap of two boxes: the larger of the left and
    // top edges, the smaller of the right and bottom ones.
    PlinthRectangleT<float> cached(std::max(clip.left, screen.left), std::max(clip.top, screen.top),
                                   std::min(clip.right, screen.right), std::min(clip.bottom, screen.bottom));
    // Boxes that do not overlap would give a negative size. With a clip from 0 to 100 and a
    // component from 150 to 200, left is 150 and right is 100; right is raised to 150, which
    // leaves a width of zero.
    cached.right = std::max(cached.right, cached.left);
    cached.bottom = std::max(cached.bottom, cached.top);
    SetCachedBounds(cached.left, cached.top, cached.right, cached.bottom);
    // Validity is judged by the unclipped screen size: a component 0.05 wide is marked invalid
    // however tall it is. It is set after the bounds have been stored.
    SetCachedBoundsValid(screen.right - screen.left > 0.1f && screen.bottom - screen.top > 0.1f);
}

// --- Text dump ------------------------------------------------------------------------------------

AsciiString ComponentVisual::ToString() const
{
    // The component's dump with the absolute position after the id line.
    const AsciiString base = Component::ToString();
    std::string text(base._GetPtr(), base.GetLength());
    // The position is inserted by searching the base's text, so this depends on its "  id: " line
    // keeping that exact form. If the line or its line break is not found, the base's text is
    // returned unchanged.
    const size_t idLine = text.find("  id: \"");
    const size_t lineEnd = idLine == std::string::npos ? std::string::npos : text.find('\n', idLine);
    if (lineEnd != std::string::npos)
    {
        const AsciiString position = Plinth::Serialize(GetAbsolutePosition());
        // Inserting one past the line break puts the new text at the start of the following line,
        // and its own trailing comma and break keep the rest of the dump intact.
        text.insert(lineEnd + 1, std::string("  AbsolutePosition: ") + position._GetPtr() + ",\n");
    }
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}
} // namespace Plinth
