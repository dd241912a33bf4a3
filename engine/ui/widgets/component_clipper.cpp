/*
 * Limits what a clipper shows to its client rectangle, narrowed further by a bounds child if it
 * has one. The bounds child builds a rectangle or ellipse hull, moves it into its parent's space
 * and tells the parent when a property that shapes it changes. The clipper intersects that hull
 * with its own rectangle when its clipping bounds are asked for. It holds a plain pointer to the
 * bounds child, taken when the child is added and cleared when it is removed, and marks the
 * clipping as changed both times.
 */
#include "engine/ui/widgets/component_clipper.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

namespace Plinth
{
namespace
{
// Three corners are the fewest that enclose an area. Both limits are applied when the count is set
// and again when the hull is built.
constexpr int c_minEllipseVertices = 3;
constexpr int c_maxEllipseVertices = 64;

bool NameIs(const UIPropertyMapEntryGeneric* entry, const char* name)
{
    return entry->GetName().GetValue().EqualsI(AsciiString(name));
}

// What moves or reshapes the bounds inside its clipper.
bool ChangesShape(const UIPropertyMapEntryGeneric* entry)
{
    // "enabled" and "visible" belong here because the clipper ignores bounds that are disabled or
    // hidden, so switching either one changes the clip.
    static const char* const s_names[] = {
        "position",         "rotation",      "width",         "height",  "scale",   "origin",
        "originFromCenter", "allowStretchX", "allowStretchY", "enabled", "visible", "clippingHullShape"};
    for (const char* name : s_names)
    {
        if (NameIs(entry, name))
            return true;
    }
    return false;
}
} // namespace

UIComponentTypeInfo ComponentClippingBounds::TypeInfo(
    "ComponentClippingBounds", GenerateCustomTypeId(), 1, &ComponentClippingBounds::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentClippingBounds>("ComponentClippingBounds"));

UIComponentTypeInfo
    ComponentClipper::TypeInfo("ComponentClipper", GenerateCustomTypeId(), 1, &ComponentClipper::GetContracts,
                               &ComponentVisual::TypeInfo,
                               new GameCore::Entities::EntityBuilder<ComponentClipper>("ComponentClipper"));

void ComponentClippingBounds::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

void ComponentClipper::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentClippingBounds::ComponentClippingBounds()
{
    m_shapeName.Init(this, UIPropertyMap::Name("clippingHullShape"), AsciiString("Rectangle"));
    m_vertexCount.Init(this, UIPropertyMap::Name("clippingHullVertexCount"), 32);
    SetNeedsClipHull(true);
}

void ComponentClippingBounds::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    // Any name other than "ellipse", an empty or misspelt one included, gives a rectangle.
    if (entry == m_shapeName.GetEntry())
        m_hullShape = m_shapeName.GetValue().EqualsI(AsciiString("ellipse")) ? Ellipse : Rectangle;
    else if (entry == m_vertexCount.GetEntry())
    {
        // Setting the clamped value brings the change back through this method, where it is in
        // range and goes no further: 100 becomes 64, and 2 becomes 3.
        const int count = m_vertexCount.GetValue();
        if (count < c_minEllipseVertices)
            m_vertexCount.SetValue(c_minEllipseVertices);
        else if (count > c_maxEllipseVertices)
            m_vertexCount.SetValue(c_maxEllipseVertices);
    }
    // Whatever holds the bounds recomputes its clip; the vertex count alone waits for the next
    // recomputation, as the count is read whenever the clip is built.
    if (Component* parent = GetParent(); parent != nullptr && ChangesShape(entry))
        parent->MarkClippingChanged();
}

// Rebuilds the hull on every call and returns a reference to the member that holds it, so the next
// call overwrites what an earlier caller still refers to.
const Lattice::Clipping::UIConvexHull& ComponentClippingBounds::GetClippingConvexHull() const
{
    const PlinthRectangleT<float> rectangle = GetClientBounds();
    if (m_hullShape == Ellipse)
    {
        // Clamped again for a value that was stored without OnPropertyChanged running. It also
        // keeps the cast below in range: -1 would turn into 4294967295 vertices.
        int count = m_vertexCount.GetValue();
        count = count < c_minEllipseVertices   ? c_minEllipseVertices
                : count > c_maxEllipseVertices ? c_maxEllipseVertices
                                               : count;
        Lattice::Clipping::SetConvexHullFromEllipse(rectangle, static_cast<uint32_t>(count), m_clippingHull);
    }
    else
    {
        Lattice::Clipping::SetConvexHullFromRectangle(rectangle, m_clippingHull);
    }
    // The hull was built in the bounds' own space; this moves it, in place, into the space of the
    // parent, where the clipper intersects it.
    UIComponentTransform::Transform(GetLocalTransform(), m_clippingHull, m_clippingHull);
    return m_clippingHull;
}

ComponentClipper::ComponentClipper()
{
    SetNeedsClipHull(true);
}

void ComponentClipper::OnCreatedInEditor()
{
    ComponentVisual::OnCreatedInEditor();
    // A child already called "clippingBounds" is used rather than a second one being created.
    Component* found = GetComponent(AsciiString("clippingBounds"));
    ComponentClippingBounds* bounds = nullptr;
    if (found == nullptr)
    {
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        if (manager != nullptr)
            bounds = manager->CreateComponent<ComponentClippingBounds>(this, AsciiString("clippingBounds"));
    }
    else
    {
        bounds = ConvertComponentToType<ComponentClippingBounds>(found);
    }
    // The new child has this clipper as its parent, so OnChildAdded may have stored it already.
    // Without a manager the pointer stays null and the clip is the plain client rectangle.
    m_clippingBounds = bounds;
    MarkClippingChanged();
    SetClipsChildren(true);
    // Recorded for the running SKU, or for the default one while none is chosen.
    const SkuDefinition* sku = Lattice::GetCurrentSku() != nullptr ? Lattice::GetCurrentSku() : Lattice::GetDefaultSku();
    if (ComponentInstantiationDefinition* loaded = GetLoadedData())
        loaded->SetLoadedValueAtSku<bool>(AsciiString("clipsChildren"), sku, true, true);
}

void ComponentClipper::OnChildAdded(Component* child)
{
    ComponentVisual::OnChildAdded(child);
    // The first bounds child is kept; further ones are ignored while it is held.
    if (m_clippingBounds != nullptr || child == nullptr)
        return;
    if (ComponentClippingBounds* bounds = TryCast<ComponentClippingBounds>(child))
    {
        m_clippingBounds = bounds;
        MarkClippingChanged();
    }
}

void ComponentClipper::OnChildRemoved(Component* child)
{
    ComponentVisual::OnChildRemoved(child);
    // Cleared so that the clip is not computed from a child that has left. Removing other children
    // changes nothing.
    if (child != nullptr && child == m_clippingBounds)
    {
        m_clippingBounds = nullptr;
        MarkClippingChanged();
    }
}

void ComponentClipper::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    // Written first, so the early return leaves a complete result when the bounds are missing,
    // disabled or hidden.
    Lattice::Clipping::SetConvexHullFromRectangle(GetClientBounds(), hull);
    if (m_clippingBounds == nullptr || !m_clippingBounds->IsEnabled() || !m_clippingBounds->IsVisible())
        return;
    // Copied because the result is written to "hull", which must not be an input as well. The
    // bounds can shrink the clip but not widen it: a clipper from 0 to 100 and bounds from 80 to
    // 120 leave 80 to 100.
    Lattice::Clipping::UIConvexHull own = hull;
    Lattice::Clipping::UIConvexHull::GetIntersection(own, m_clippingBounds->GetClippingConvexHull(), hull,
                                                     m_scratch);
}
} // namespace Plinth
