// A visual component's rectangles, its layout pass and what enters it: percentages, anchors and the
// docking pass; the anchoring flags and their text form.
#include "engine/ui/core/component_visual.h"

#include "engine/ui/core/lattice_util.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace Plinth
{
namespace Lattice
{
namespace Anchoring
{
// The full edge mask: Validate keeps just the bits in it, and ApplyAnchorValues handles a
// component that holds all of it as a case of its own.
const Type All = Combine(Left, Right, Top, Bottom);

Type Combine(Type a, Type b, Type c, Type d)
{
    return static_cast<Type>(a | b | c | d);
}

// Writes the masked flags to out even when it returns false, which is why SetAnchoring can ignore
// the result and go on with out.
bool Validate(Type flags, Type& out)
{
    out = static_cast<Type>(flags & All);
    return out == flags;
}

// The whole of flag must be present, so a test against All succeeds when all four edges are set. A
// flag of None counts as set in any flags.
bool IsFlagSet(Type flags, Type flag)
{
    return (flags & flag) == flag;
}

AsciiString Serialize(Type flags)
{
    // The table fixes the order of the output, so equal flags give equal text however they were
    // combined. Bits that match no entry are left out.
    static const struct
    {
        Type flag;
        const char* name;
    } c_order[] = {{Top, "Top"}, {Left, "Left"}, {Right, "Right"}, {Bottom, "Bottom"}};
    std::string text;
    for (const auto& entry : c_order)
    {
        if ((flags & entry.flag) == 0)
            continue;
        if (!text.empty())
            text.append(", ");
        text.append(entry.name);
    }
    if (text.empty())
        text = "None";
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}

namespace
{
bool IsNameCharacter(char c)
{
    // isalnum is undefined for negative values, which bytes above 127 become where char is signed;
    // hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The name points into a longer text and has no terminator, so the length is compared first; that
// also keeps "Topp" from matching "Top". Case is ignored, and an empty or unknown name gives None.
Type FlagOfName(const char* name, unsigned int length)
{
    static const struct
    {
        const char* name;
        Type flag;
    } c_names[] = {{"Top", Top}, {"Left", Left}, {"Right", Right}, {"Bottom", Bottom}};
    for (const auto& entry : c_names)
    {
        if (std::strlen(entry.name) == length && strncasecmp(entry.name, name, length) == 0)
            return entry.flag;
    }
    return None;
}
} // namespace

// Ors together the flags of comma-separated names; an unknown name adds nothing and the reading
// goes on. Only the first word before each comma counts, so "Top Left, Right" gives Top and Right.
Type Deserialize(const AsciiString& text)
{
    // Names are collected in a buffer of 1024 bytes; a longer one ends the reading unevaluated.
    constexpr unsigned int c_maxName = 1023;
    const char* c = text._GetPtr();
    const char* const end = c + text.GetLength();
    int flags = None;
    while (c < end)
    {
        const char* start = c;
        while (c < end && IsNameCharacter(*c))
            ++c;
        const unsigned int length = static_cast<unsigned int>(c - start);
        // Checked before the name is looked up; flags collected from earlier names are still
        // returned.
        if (length > c_maxName)
            break;
        flags |= FlagOfName(start, length);
        if (c >= end)
            break;
        const char stop = *c;
        if (stop == ',')
        {
            ++c;
            while (c < end && (*c == ' ' || *c == '\t'))
                ++c;
            continue;
        }
        // Any other character, such as the semicolon in "Top;Left", ends the reading with the
        // flags found so far.
        if (stop != ' ' && stop != '\t')
            break;
        // A name ended by blanks: whatever follows up to the next comma is not a name.
        while (c < end && *c != ',')
        {
            // Words and blanks are skipped here, but any other character before the comma ends the
            // whole reading, not just this entry.
            if (!IsNameCharacter(*c) && *c != ' ' && *c != '\t')
                return static_cast<Type>(flags);
            ++c;
        }
        if (c < end)
        {
            ++c;
            while (c < end && (*c == ' ' || *c == '\t'))
                ++c;
        }
    }
    return static_cast<Type>(flags);
}

// Lays out direct children only; deeper levels are handled when their own parent performs its
// layout.
void LayoutComponent(Component* component)
{
    if (component == nullptr)
        return;
    for (Component* child = component->GetFirstChild(); child; child = child->GetNextSibling())
        child->ApplyAnchorValues();
}
} // namespace Anchoring

namespace PercentageLayout
{
void LayoutComponent(Component* component)
{
    if (component == nullptr)
        return;
    for (Component* child = component->GetFirstChild(); child; child = child->GetNextSibling())
        child->ApplyPercentageValues();
}
} // namespace PercentageLayout
} // namespace Lattice

// --- Rectangles -----------------------------------------------------------------------------------

PlinthRectangleT<float> ComponentVisual::GetClientBounds() const
{
    // Client space has the origin point at zero. A 100 by 100 component with its origin at the
    // centre therefore spans (-50, -50) to (50, 50).
    const _Vector3<float> o = GetOriginFromPosition();
    return PlinthRectangleT<float>(-o.x, -o.y, GetWidth() - o.x, GetHeight() - o.y);
}

PlinthRectangleT<float> ComponentVisual::GetLayoutMargins() const
{
    return PlinthRectangleT<float>(m_layoutMarginsLeft.GetValue(), m_layoutMarginsTop.GetValue(),
                                   m_layoutMarginsRight.GetValue(), m_layoutMarginsBottom.GetValue());
}

void ComponentVisual::SetLayoutMargins(const PlinthRectangleT<float>& margins)
{
    m_layoutMarginsTop.SetValue(margins.top);
    m_layoutMarginsLeft.SetValue(margins.left);
    m_layoutMarginsRight.SetValue(margins.right);
    m_layoutMarginsBottom.SetValue(margins.bottom);
}

PlinthRectangleT<float> ComponentVisual::GetLocalBounds() const
{
    return UIComponentTransform::Transform(GetLocalTransform(), GetClientBounds());
}

PlinthRectangleT<float> ComponentVisual::GetScreenBounds() const
{
    return UIComponentTransform::Transform(GetAbsoluteTransform(), GetClientBounds());
}

void ComponentVisual::SetLocalBounds(const PlinthRectangleT<float>& bounds)
{
    UIComponentTransform inverse;
    // A local transform without an inverse, such as one with a zero scale, leaves no way to work
    // out the size, so the component stays as it is.
    if (!UIComponentTransform::TryGetInverse(GetLocalTransform(), inverse))
        return;
    const PlinthRectangleT<float> local = UIComponentTransform::Transform(inverse, bounds);
    const _Vector2<float> size(local.right - local.left, local.bottom - local.top);
    if (!LatticeUtil::Vector2Equal(size, GetSize(), 0.1f))
    {
        SetWidth(size.x);
        SetHeight(size.y);
    }
    // Read again after the size change, because the edges can move with it: with a centred origin,
    // widening from 100 to 140 shifts the left edge by 20.
    const PlinthRectangleT<float> now = GetLocalBounds();
    const _Vector3<float>& position = GetPosition();
    // The position places the origin point, not the corner, so it is shifted by the distance the
    // top left corner still has to travel.
    const _Vector3<float> moved(bounds.left - now.left + position.x, bounds.top - now.top + position.y, position.z);
    if (!LatticeUtil::Vector3Equal(moved, position, 0.1f))
        SetPosition(moved);
}

// --- Layout pass ----------------------------------------------------------------------------------

void ComponentVisual::PerformLayout()
{
    // Each step starts from the geometry the one before left behind, so where two of them set the
    // same axis the later one wins.
    Lattice::PercentageLayout::LayoutComponent(this);
    Lattice::Anchoring::LayoutComponent(this);
    Lattice::UIDocking::LayoutComponent(this);
    // Set last, because the steps write to children whose setters can invalidate this layout again
    // through InvalidateParentLayout.
    m_layoutValid = true;
}

void ComponentVisual::UpdateLayout()
{
    if (!m_layoutValid)
        PerformLayout();
}

void ComponentVisual::InvalidateParentLayout()
{
    // Until loading has finished, changes leave the parent's layout alone.
    if (IsLoaded() && GetParent() != nullptr)
        GetParent()->InvalidateLayout();
}

// Sizes and places the component in percent of the parent's layout area. With a parent of 200 by
// 400 and margins of 10, the area is 180 by 380, so a size of 50 and 25 percent gives 90 by 95.
void ComponentVisual::ApplyPercentageValues()
{
    const Component* parent = GetParent();
    const bool posX = m_percentagePositionEnabledX.GetValue();
    const bool posY = m_percentagePositionEnabledY.GetValue();
    const bool sizeX = m_percentageSizeEnabledX.GetValue();
    const bool sizeY = m_percentageSizeEnabledY.GetValue();
    if (parent == nullptr || !(posX || posY || sizeX || sizeY))
        return;
    PlinthRectangleT<float> area = parent->GetClientSpaceLayoutBounds();
    if (m_percentageUseMargins.GetValue())
    {
        const PlinthRectangleT<float> m = parent->GetLayoutMargins();
        area = PlinthRectangleT<float>(area.left + m.left, area.top + m.top, area.right - m.right,
                                       area.bottom - m.bottom);
    }
    const float areaWidth = area.right - area.left;
    const float areaHeight = area.bottom - area.top;
    // Taken by value before the setters below run, since a change of size or position can
    // recalculate the anchor values.
    const _Vector4<float> before = GetAnchorValues();
    if (sizeX || sizeY)
    {
        const _Vector2<float>& p = m_percentageSize.GetValue();
        SetWidth(sizeX ? areaWidth * p.x * 0.01f : GetWidth());
        SetHeight(sizeY ? areaHeight * p.y * 0.01f : GetHeight());
    }
    if (posX || posY)
    {
        const _Vector2<float>& q = m_percentagePosition.GetValue();
        const _Vector3<float>& position = GetPosition();
        // The area's left edge is added because the result is in the parent's client space, where
        // the area need not start at zero.
        const float x = posX ? area.left + areaWidth * (q.x * 0.01f) : position.x;
        const float y = posY ? area.top + areaHeight * (q.y * 0.01f) : position.y;
        SetPosition(_Vector3<float>(x, y, position.z));
    }
    // The edges of an axis placed by percentage follow the new geometry; the others keep theirs.
    const _Vector4<float>& now = GetAnchorValues();
    // Only a percentage position moves the stored distances of an axis; a percentage size alone
    // keeps the old ones, so the anchoring step can still apply them.
    SetAnchorValues(_Vector4<float>(posX ? now.x : before.x, posY ? now.y : before.y, posX ? now.z : before.z,
                                    posY ? now.w : before.w));
    m_anchorValues->BackupValue();
}

// --- Anchors --------------------------------------------------------------------------------------

void ComponentVisual::SetAnchoring(Lattice::Anchoring::Type flags)
{
    if (flags == m_anchoring)
        return;
    Lattice::Anchoring::Type valid = Lattice::Anchoring::None;
    Lattice::Anchoring::Validate(flags, valid);
    // Compared again after masking: flags that differ from the current ones only in unknown bits
    // change nothing.
    if (valid == m_anchoring)
        return;
    m_anchoring = valid;
    // Rotation is dropped while anchored, so the cached local transform no longer holds.
    m_localTransformValid = 0;
    m_anchorName.SetValue(Lattice::Anchoring::Serialize(valid));
    if (IsLoaded())
    {
        // The backed-up geometry has to be restored first, because the distances are then measured
        // from it.
        ApplyDockOrAnchorChange();
        CalculateAnchorValues();
    }
}

// Goes back to the last backed-up geometry before a new dock or anchoring takes effect. The
// rotation is zeroed without a backup here, so the earlier angle is still there to restore once
// neither applies.
void ComponentVisual::ApplyDockOrAnchorChange()
{
    m_width->RestoreBackupValue();
    m_height->RestoreBackupValue();
    m_position->RestoreBackupValue();
    if (IsDocked() || IsAnchored())
        SetRotation(ComponentRotation(0.0f, 0.0f, 0.0f));
    else
        m_rotation->RestoreBackupValue();
}

void ComponentVisual::CalculateAnchorValues()
{
    const Component* parent = GetParent();
    if (m_anchoring == Lattice::Anchoring::None || parent == nullptr)
        return;
    const PlinthRectangleT<float> local = GetLocalBounds();
    const PlinthRectangleT<float> area = parent->GetClientSpaceLayoutBounds();
    // Each value is an edge minus the same edge of the parent, so right and bottom are negative
    // inside it. A child at (10, 10, 60, 60) in a 200 by 100 parent gets 10, 10, -140, -50.
    SetAnchorValues(_Vector4<float>(local.left - area.left, local.top - area.top, local.right - area.right,
                                    local.bottom - area.bottom));
    m_anchorValues->BackupValue();
    InvalidateLayout();
    InvalidateParentLayout();
}

// Reverses CalculateAnchorValues: stored distances are added to the parent's present edges. With a
// right value of -140 and a parent grown to 250, the right edge lands at 110, and a child 50 wide
// anchored only there starts at 60.
void ComponentVisual::ApplyAnchorValues()
{
    using namespace Lattice::Anchoring;
    const Component* parent = GetParent();
    if (m_anchoring == None || parent == nullptr)
        return;
    const _Vector4<float>& v = GetAnchorValues();
    const PlinthRectangleT<float> p = parent->GetClientSpaceLayoutBounds();
    PlinthRectangleT<float> r;
    if (IsFlagSet(m_anchoring, All))
    {
        r = PlinthRectangleT<float>(v.x + p.left, v.y + p.top, v.z + p.right, v.w + p.bottom);
    }
    else
    {
        // An axis without an anchored edge keeps these current bounds.
        r = GetLocalBounds();
        const bool top = IsFlagSet(m_anchoring, Top);
        const bool bottom = IsFlagSet(m_anchoring, Bottom);
        const bool left = IsFlagSet(m_anchoring, Left);
        const bool right = IsFlagSet(m_anchoring, Right);
        // Measured before any edge moves, since an axis with one anchored edge must keep its size.
        const float height = r.bottom - r.top;
        const float width = r.right - r.left;
        if (top && bottom)
        {
            r.top = v.y + p.top;
            r.bottom = v.w + p.bottom;
        }
        else if (top)
        {
            r.top = v.y + p.top;
            r.bottom = r.top + height;
        }
        else if (bottom)
        {
            r.bottom = v.w + p.bottom;
            r.top = r.bottom - height;
        }
        if (left && right)
        {
            r.left = v.x + p.left;
            r.right = v.z + p.right;
        }
        else if (left)
        {
            r.left = v.x + p.left;
            r.right = r.left + width;
        }
        else if (right)
        {
            r.right = v.z + p.right;
            r.left = r.right - width;
        }
    }
    SetLocalBounds(r);
    // The laid-out geometry becomes the backup, so a later ApplyDockOrAnchorChange returns to it.
    m_position->BackupValue();
    m_width->BackupValue();
    m_height->BackupValue();
}

// --- Docking --------------------------------------------------------------------------------------

void ComponentVisual::SetDock(Lattice::UIDock::UIDock dock)
{
    if (dock == m_dock)
        return;
    // Out-of-range values become Invalid, and the second comparison then stops a component that is
    // already Invalid from being changed again.
    if (dock < Lattice::UIDock::None || dock > Lattice::UIDock::DistributeVReverse)
        dock = Lattice::UIDock::Invalid;
    if (dock == m_dock)
        return;
    m_dock = dock;
    m_localTransformValid = 0;
    m_dockName.SetValue(Lattice::UIDock::ToString(dock));
    if (IsLoaded())
        ApplyDockOrAnchorChange();
    // The parent's layout pass does the docking, so it is the parent that has to run again.
    InvalidateParentLayout();
}

// --- Saving ---------------------------------------------------------------------------------------

void ComponentVisual::PrepareToSave()
{
    // The loading side writes the anchor values of an anchored component into its loaded data
    // along with the rest of what a save needs.
    Component::PrepareToSave();
}
} // namespace Plinth
