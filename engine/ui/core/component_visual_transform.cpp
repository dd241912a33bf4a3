// A visual component's transforms and their caches, its absolute colour, the hull that clips it and
// its children, its on-screen test and its origin marker.
#include "engine/ui/core/component_visual.h"

#include "engine/ui/core/lattice_util.h"

#include <cmath>

namespace Plinth
{
namespace
{
// One tolerance serves three checks here: whether two vectors or rotations differ, and whether a
// parent scale is too near zero to divide by.
constexpr float c_transformTolerance = 1e-4f;

// A property that is absent, or present with a type other than bool, reads as false. The type test
// has to come before the static_cast, which checks nothing itself.
bool ReadScreenFlag(const Component& screen, const AsciiString& name)
{
    const UIPropertyMapEntryGeneric* entry = screen.GetPropertyMap().GetProperty(name);
    return entry != nullptr && entry->GetType() == UIPropertyType::GetPropertyTypeId<bool>() &&
           static_cast<const UIPropertyMapEntry<bool>*>(entry)->GetValue();
}

bool Differs(const _Vector3<float>& a, const _Vector3<float>& b)
{
    return !LatticeUtil::Vector3Equal(a, b, c_transformTolerance);
}

uint8_t Channel(uint32_t argb, int shift)
{
    return static_cast<uint8_t>((argb >> shift) & 0xFFu);
}

// trunc(a x (b / 255)) in single precision.
uint32_t Tint(uint8_t a, uint8_t b)
{
    // Tinting 200 by 128 gives 200 x 0.50196 = 100.39, which truncates to 100. A b of 255 returns
    // a unchanged and a b of 0 returns 0. The quotient is rounded before the product, so swapping
    // a and b is not guaranteed to give the same byte.
    const float value = static_cast<float>(a) * (static_cast<float>(b) / 255.0f);
    return static_cast<uint32_t>(value) & 0xFFu;
}
} // namespace

// --- Local and absolute transforms ---------------------------------------------------------------

_Vector3<float> ComponentVisual::GetOriginFromPosition() const
{
    // Gives the origin as an offset from the top left corner. When it is stored relative to the
    // centre, half the size is added: a stored (0, 0) on a 200 x 100 component becomes (100, 50).
    // The z value is never shifted.
    _Vector3<float> origin = GetOrigin();
    if (GetOriginFromCenter())
    {
        origin.x += GetWidth() * 0.5f;
        origin.y += GetHeight() * 0.5f;
    }
    return origin;
}

const UIComponentTransform& ComponentVisual::GetLocalTransform() const
{
    // The cached transform is rebuilt only while the flag is not 1, so a change to position,
    // rotation, scale, docking or anchoring shows up here only once the flag has been cleared.
    if (m_localTransformValid == 1)
        return m_localTransform;
    // Docked and anchored components ignore their rotation; for others the sign is turned round
    // before the matrix is built.
    const float angle = (IsDocked() || IsAnchored()) ? 0.0f : -GetRotation().z;
    const _Vector3<float>& scale = GetScale();
    // The component's own z scale is dropped in favour of 1, so only x and y scale the local
    // transform.
    m_localTransform.SetPosRotScale(GetPosition(), angle, _Vector3<float>(scale.x, scale.y, 1.0f));
    m_localTransformValid = 1;
    return m_localTransform;
}

bool ComponentVisual::ParentMaintainsViewport(bool& height, bool& width) const
{
    // Both results are cleared before the early return, so a caller may ignore the return value
    // and still read two valid flags, as CalculateAbsoluteTransform does.
    height = false;
    width = false;
    // Without a screen above (a tree being built, or one made for a test) nothing is maintained.
    const Component* screen = GetParent() ? GetParent()->GetParentScreen() : nullptr;
    if (screen == nullptr)
        return false;
    static const AsciiString s_height("maintainViewportHeight");
    static const AsciiString s_width("maintainViewportWidth");
    height = ReadScreenFlag(*screen, s_height);
    width = ReadScreenFlag(*screen, s_width);
    return true;
}

// Combines a local transform with its parent's. If either axis may not stretch, the product's
// scale is replaced by one common factor d times the local scale, so an uneven parent scale does
// not distort the component. With a parent scale of (2, 1), a local scale of (1, 1), no maintain
// flag and no stretching, d is 1 and the result is (1, 1) instead of (2, 1).
void ComponentVisual::CalculateAbsoluteTransform(const UIComponentTransform& parent, const UIComponentTransform& local,
                                                 UIComponentTransform& out) const
{
    out = UIComponentTransform::Multiply(local, parent);
    const bool stretchX = GetAllowStretchX();
    const bool stretchY = GetAllowStretchY();
    if (stretchX && stretchY)
        return;
    // Reached when at least one axis may not stretch. The plain product in out already has the
    // right rotation and translation, so only its scale is corrected from here on.
    const _Vector3<float> sL = local.GetScale();
    const _Vector3<float> sP = parent.GetScale();
    const _Vector3<float> sO = out.GetScale();
    bool maintainHeight = false;
    bool maintainWidth = false;
    ParentMaintainsViewport(maintainHeight, maintainWidth);

    // A parent scale of zero on the axis a maintain flag divides by gives no stretch at all: the
    // corrected scale is zero, as it is for a near-zero uniform factor.
    float d = 0.0f;
    // fx and fy are the parent's scale on each axis relative to d, so fx x d gives back the
    // parent's x scale and fy x d its y scale, except where d is near zero.
    float fx = 0.0f;
    float fy = 0.0f;
    // Maintaining the height takes the parent's y scale as the common factor, and it wins when
    // both flags are set.
    if (maintainHeight)
    {
        d = sP.y;
        if (std::fabs(d) >= c_transformTolerance)
        {
            fx = sP.x / sP.y;
            fy = 1.0f;
        }
    }
    else if (maintainWidth)
    {
        d = sP.x;
        if (std::fabs(d) >= c_transformTolerance)
        {
            fx = 1.0f;
            fy = sP.y / sP.x;
        }
    }
    else
    {
        // With neither flag the smaller parent scale becomes the common factor. For (2, 1) this
        // gives d = 1, fx = 2 and fy = 1; for (1, 3) it gives d = 1, fx = 1 and fy = 3.
        d = sP.x < sP.y ? sP.x : sP.y;
        if (std::fabs(d) >= c_transformTolerance)
        {
            if (sP.x > sP.y)
            {
                fx = sP.x / d;
                fy = 1.0f;
            }
            else
            {
                fx = 1.0f;
                fy = sP.y / d;
            }
        }
    }
    if (std::fabs(d) < c_transformTolerance)
        d = 0.0f;

    // The common factor also scales z; the parent's own z scale plays no part.
    _Vector3<float> wanted(d * sL.x, d * sL.y, d * sL.z);
    // The one axis that may stretch gets the parent's scale back. For a parent scale of (2, 1) and
    // stretching in x only, x becomes 2 x 1 x sL.x while y stays 1 x sL.y.
    if (stretchX)
        wanted.x = fx * d * sL.x;
    else if (stretchY)
        wanted.y = fy * d * sL.y;
    // A scale that already matches within the tolerance is left alone, so the multiplied matrix is
    // kept exactly as it is.
    if (Differs(wanted, sO))
        out.SetScale(wanted);
}

UIComponentTransform ComponentVisual::CalculateAbsoluteTransform() const
{
    const UIComponentTransform& local = GetLocalTransform();
    const Component* parent = GetParent();
    if (parent == nullptr)
        return local;
    // The parent is asked to calculate afresh instead of handing out its cached transform, so the
    // result does not depend on an earlier update pass having run.
    const UIComponentTransform parentTransform = parent->CalculateAbsoluteTransform();
    CalculateAbsoluteTransform(parentTransform, local, m_absoluteTransform);
    // The inverse belongs to the previous matrix from here on, so the next
    // GetAbsoluteTransformInverse has to work it out again.
    m_inverseStale = 1;
    return m_absoluteTransform;
}

const UIComponentTransform& ComponentVisual::GetAbsoluteTransform() const
{
    // An unloaded component runs the full calculation on each call. A loaded one relies on the
    // transform stored by its last update, so a later change is not seen until the next one.
    if (!IsLoaded())
        (void)CalculateAbsoluteTransform();
    return m_absoluteTransform;
}

const UIComponentTransform& ComponentVisual::GetAbsoluteTransformInverse() const
{
    if (m_inverseStale == 1)
    {
        m_isInvertible = UIComponentTransform::TryGetInverse(GetAbsoluteTransform(), m_absoluteTransformInverse) ? 1 : 0;
        // Cleared last on purpose: for an unloaded component the GetAbsoluteTransform call above
        // can recalculate and set the flag again.
        m_inverseStale = 0;
    }
    return m_absoluteTransformInverse;
}

// m_isInvertible is only refreshed together with the inverse, so the inverse is requested first
// and its value discarded.
bool ComponentVisual::IsAbsoluteTransformInvertible() const
{
    (void)GetAbsoluteTransformInverse();
    return m_isInvertible == 1;
}

// Refreshes the absolute transform and the world values taken from it. Parents have to be updated
// before their children, because the shortcut below copies the parent's stored world values.
void ComponentVisual::UpdateLocalToWorld()
{
    ++m_localToWorldCount;
    const _Vector3<float> oldPosition = m_worldPosition;
    const float oldRotation = m_worldRotation;
    const _Vector3<float> oldScale = m_worldScale;
    const _Vector3<float> oldAbsolute = m_absolutePosition;

    const UIComponentTransform& local = GetLocalTransform();
    CalculateAbsoluteTransform(GetParentAbsoluteTransform(), local, m_absoluteTransform);
    m_inverseStale = 1;

    _Vector3<float> position;
    float rotation = 0.0f;
    _Vector3<float> scale;
    const Component* parent = GetParent();
    const ComponentVisual* visualParent = parent && parent->GetInheritsFrom(ComponentVisual::TypeInfo)
                                              ? static_cast<const ComponentVisual*>(parent)
                                              : nullptr;
    // An identity local transform with both axes stretching leaves the parent's matrix unchanged,
    // so its world values can be copied without taking rotation and scale out of the matrix again.
    if (GetAllowStretchX() && GetAllowStretchY() && local.IsIdentity() && visualParent != nullptr)
    {
        position = visualParent->m_worldPosition;
        rotation = visualParent->m_worldRotation;
        scale = visualParent->m_worldScale;
    }
    else
    {
        const _Matrix44<float>& m = m_absoluteTransform.ToMtx44();
        position = _Vector3<float>(m.m[UIComponentTransform::M30], m.m[UIComponentTransform::M31],
                                   m.m[UIComponentTransform::M32]);
        rotation = m_absoluteTransform.GetRotationZ();
        scale = m_absoluteTransform.GetScale();
    }
    const _Vector3<float> o = GetOriginFromPosition();
    // The transform places the origin, so the top left corner lies at minus the origin in local
    // space. For a centred origin on a 200 x 100 component that is (-100, -50).
    const _Vector3<float> absolute =
        UIComponentTransform::Transform(m_absoluteTransform, _Vector3<float>(-o.x, -o.y, -o.z));

    // The comparison is with the last stored values, and those stay put when a change is too small
    // to count. Many tiny steps in one direction therefore still add up to a change that advances
    // the tag.
    if (Differs(absolute, oldAbsolute) || Differs(position, oldPosition) || Differs(scale, oldScale) ||
        std::fabs(rotation - oldRotation) >= c_transformTolerance)
    {
        m_worldPosition = position;
        m_worldRotation = rotation;
        m_worldScale = scale;
        m_absolutePosition = absolute;
        AdvanceTransformChangeTag();
    }
    ClearTransformChanged();
    // Done even when the tag did not advance, because the absolute transform that places the clip
    // hull was rewritten above in either case.
    MarkClippingChanged();
    AdvanceClippingChangeTag();
}

// --- Positions ------------------------------------------------------------------------------------

_Vector3<float> ComponentVisual::CalculateAbsolutePosition() const
{
    const _Vector3<float> o = GetOriginFromPosition();
    return UIComponentTransform::Transform(CalculateAbsoluteTransform(), _Vector3<float>(-o.x, -o.y, -o.z));
}

_Vector3<float> ComponentVisual::GetAbsolutePosition() const
{
    if (!IsLoaded())
        m_absolutePosition = CalculateAbsolutePosition();
    return m_absolutePosition;
}

// The inverse of the corner calculation: the given point is where the top left corner should land,
// while the stored position is where the origin sits. With a centred origin on a 200 x 100
// component, scale 2, no rotation and no parent, the point (10, 20) gives the position (210, 120).
void ComponentVisual::SetAbsolutePosition(const _Vector3<float>& point)
{
    const _Vector3<float> inParent = GetParent() ? GetParent()->TranslateAbsoluteToLocalSpace(point) : point;
    // The origin is an offset, so it is turned and scaled with TransformNormal, which leaves the
    // translation out.
    const _Vector3<float> origin = UIComponentTransform::TransformNormal(GetLocalTransform(), GetOriginFromPosition());
    SetPosition(_Vector3<float>(inParent.x + origin.x, inParent.y + origin.y, inParent.z + origin.z));
    // Stored at once so that a loaded component reports the new point before its next update.
    m_absolutePosition = point;
}

void ComponentVisual::SetLocalTopLeft(const _Vector3<float>& point)
{
    // Works like SetAbsolutePosition, except that the point is already in the parent's space and
    // needs no conversion.
    const _Vector3<float> origin = UIComponentTransform::TransformNormal(GetLocalTransform(), GetOriginFromPosition());
    SetPosition(_Vector3<float>(point.x + origin.x, point.y + origin.y, point.z + origin.z));
}

// --- Colour ---------------------------------------------------------------------------------------

void ComponentVisual::UpdateAbsoluteColour()
{
    // Without a parent, opaque white stands in, which leaves the component's own colour unchanged
    // when multiplied.
    const uint32_t parent = GetParent() ? GetParent()->GetAbsoluteColour().PlatformColour() : 0xFFFFFFFFu;
    const uint32_t own = GetColour().PlatformColour();
    const uint32_t before = m_absoluteColour.PlatformColour();
    uint32_t result = 0;
    if (GetInheritColour())
    {
        for (int shift = 0; shift < 32; shift += 8)
            result |= Tint(Channel(parent, shift), Channel(own, shift)) << shift;
    }
    else
    {
        // Without inheritance the colour channels stay as they are, but the parent's alpha still
        // applies, so a fading parent fades this component too. An own colour of 0xC8FF0000 under
        // a parent alpha of 0x80 becomes 0x64FF0000.
        result = (own & 0x00FFFFFFu) | (Tint(Channel(own, 24), Channel(parent, 24)) << 24);
    }
    m_absoluteColour = Colour(result);
    // The new colour is stored before the notification, so a handler that reads it sees the new
    // value. An unchanged result notifies nobody.
    if (result != before)
        OnAbsoluteColourChanged();
}

// --- Clipping and on-screen state -----------------------------------------------------------------

void ComponentVisual::UpdateClipping()
{
    CalculateClippedConvexHull();
    ClearClippingChanged();
    AdvanceClippingChangeTag();
}

void ComponentVisual::ReserveDrawStorage()
{
    // A rectangle cut by a turned one keeps at most eight corners.
    constexpr uint32_t c_corners = 8;
    // Each of the four cutting edges adds at most one corner to a rectangle's four, hence eight.
    // All three hulls used by the clipping calculation are reserved together.
    m_localClipHull.Reserve(c_corners);
    m_clippedConvexHull.Reserve(c_corners);
    m_clipScratchHull.Reserve(c_corners);
}

void ComponentVisual::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    Lattice::Clipping::SetConvexHullFromRectangle(GetClientBounds(), hull);
}

void ComponentVisual::CalculateClippedConvexHull()
{
    // Emptied first, so each early return below leaves an empty hull and not the one from the
    // previous update. m_isOnScreen is read next, so UpdateIsOnScreenState has to run before this.
    m_clippedConvexHull.Clear();
    if (!m_isOnScreen)
        return;
    if (!(GetClipsChildren() || m_needsClipHull) || !IsVisible())
        return;
    // Without a parent nothing bounds the component, so there is nothing to clip it to.
    const Component* parent = GetParent();
    if (parent == nullptr)
        return;
    // The parent's bounds are used as they stand, so a clipping parent must have its own hull up
    // to date before its children calculate theirs.
    const Lattice::Clipping::UIConvexHull& bounds = parent->GetScreenSpaceClippingBounds();
    if (!bounds.IsValid())
        return;
    GetLocalSpaceClippingBounds(m_localClipHull);
    // The hull is transformed in place, from local to absolute space, because the parent's bounds
    // are in screen space.
    UIComponentTransform::Transform(GetAbsoluteTransform(), m_localClipHull, m_localClipHull);
    Lattice::Clipping::UIConvexHull::GetIntersection(bounds, m_localClipHull, m_clippedConvexHull, m_clipScratchHull);
}

const Lattice::Clipping::UIConvexHull& ComponentVisual::GetScreenSpaceClippingBounds() const
{
    if (GetClipsChildren())
        return m_clippedConvexHull;
    return Component::GetScreenSpaceClippingBounds();
}

void ComponentVisual::UpdateIsOnScreenState()
{
    // A component less than one unit wide or high counts as off screen. The absolute difference is
    // used so that swapped edges still measure as a size.
    const PlinthRectangleT<float> s = GetScreenBounds();
    if (std::fabs(s.right - s.left) < 1.0f || std::fabs(s.bottom - s.top) < 1.0f)
    {
        m_isOnScreen = false;
        return;
    }
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
    {
        // No manager, no safe zone to leave.
        m_isOnScreen = true;
        return;
    }
    const float* z = manager->GetScreenSafeZoneBounds();
    // The zone is read as left, top, right, bottom. The comparisons are strict, so a component
    // that merely touches an edge is off screen: with a right edge of 1920, a left side at 1920
    // does not count as inside.
    m_isOnScreen = z[0] < s.right && z[2] > s.left && z[1] < s.bottom && z[3] > s.top;
}

// --- Origin marker --------------------------------------------------------------------------------

void ComponentVisual::DrawOrigin(Colour colour, std::vector<VertBatchVertex>& lines) const
{
    // Appends two crossing lines, each ten units long, as four vertices. The offsets are added
    // after the transform, so the marker keeps its size and direction however the component is
    // scaled or turned.
    const _Matrix44<float>& m = GetAbsoluteTransform().ToMtx44();
    const float x = m.m[UIComponentTransform::M30];
    const float y = m.m[UIComponentTransform::M31];
    const float points[4][2] = {{x - 5.0f, y}, {x + 5.0f, y}, {x, y - 5.0f}, {x, y + 5.0f}};
    const _Vector4<float> rgba = colour.AsVector4();
    for (const auto& point : points)
    {
        // Starting from the default vertex gives a defined value to the fields that are not set
        // below.
        VertBatchVertex vertex = Lattice::Clipping::UIConvexHull::s_defaultVertex;
        vertex.x = point[0];
        vertex.y = point[1];
        vertex.z = 0.0f;
        vertex.r = rgba.x;
        vertex.g = rgba.y;
        vertex.b = rgba.z;
        vertex.a = rgba.w;
        lines.push_back(vertex);
    }
}
} // namespace Plinth
