#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/property_map.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <string>

namespace Plinth
{
namespace
{
uint32_t ActiveGroupMask()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->GetActiveGroupMask() : 0xFFFFFFFFu;
}

// Visual components that clip their children keep touches outside them from reaching those
// children; the type is asked by name because it lives with the visual components.
bool ClipsChildrenAsVisual(const Component& component)
{
    // Type names are interned without regard to case, so one pointer test matches each level.
    static const Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable> s_visualTypeName(
        "ComponentVisual");
    static const AsciiString s_clipsChildren("clipsChildren");
    bool visual = false;
    for (const UIComponentTypeInfo* type = component.GetTypeInfo(); type && !visual; type = type->GetParent())
        visual = type->GetName().ReferenceEquals(s_visualTypeName);
    if (!visual)
        return false;
    const UIPropertyMapEntryGeneric* clips = component.GetPropertyMap().GetProperty(s_clipsChildren);
    return clips != nullptr && clips->GetType() == UIPropertyType::GetPropertyTypeId<bool>() &&
           static_cast<const UIPropertyMapEntry<bool>*>(clips)->GetValue();
}

// Every line after the first of the text starts with the indent.
void AppendIndented(std::string& out, const char* text, const char* indent)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        out.push_back(*c);
        if (*c == '\n')
            out.append(indent);
    }
}

AsciiString ToAscii(const std::string& text)
{
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}
} // namespace

const Lattice::Clipping::UIConvexHull& Component::GetScreenSpaceClippingBounds() const
{
    return m_parent ? m_parent->GetScreenSpaceClippingBounds() : Lattice::Clipping::UIConvexHull::Empty;
}

bool Component::GetShouldProcessInput() const
{
    return IsEnabled() && IsVisible() && m_parentInputEnabled == 1 && m_inputEnabled.GetValue() &&
           (static_cast<uint32_t>(m_effectiveUpdateMask) & ActiveGroupMask()) != 0;
}

void Component::SetCachedBounds(float left, float top, float right, float bottom)
{
    m_cachedBounds[0] = left;
    m_cachedBounds[1] = top;
    m_cachedBounds[2] = right;
    m_cachedBounds[3] = bottom;
    m_cachedBoundsValid = 1;
}

void Component::ClearCachedBounds()
{
    m_cachedBounds[0] = m_cachedBounds[1] = m_cachedBounds[2] = m_cachedBounds[3] = 0.0f;
    m_cachedBoundsValid = 0;
}

bool Component::PointInside(const _Vector2<float>& point) const
{
    if (m_cachedBoundsValid != 1 || point.x < m_cachedBounds[0] || point.x > m_cachedBounds[2] ||
        point.y < m_cachedBounds[1] || point.y > m_cachedBounds[3])
        return false;
    if (!GetScreenSpaceClippingBounds().IsPointInside(point))
        return false;
    const _Vector2<float> client = ScreenToClient(point);
    const PlinthRectangleT<float> bounds = GetClientBounds();
    return bounds.left <= client.x && client.x <= bounds.right && bounds.top <= client.y && client.y <= bounds.bottom;
}

bool Component::FindTouchedComponents(const _Vector2<float>& point, std::vector<Component*>& list)
{
    if (!GetShouldProcessInput() || m_cachedBoundsValid != 1 || point.x < m_cachedBounds[0] ||
        point.x > m_cachedBounds[2] || point.y < m_cachedBounds[1] || point.y > m_cachedBounds[3])
        return false;
    bool found = false;
    if (PointInside(point))
    {
        SortedInsertComponent(list, this);
        found = true;
    }
    for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child->FindTouchedComponents(point, list))
            found = true;
    }
    return found;
}

bool Component::FindKeyPressComponents(unsigned int key, std::vector<Component*>& list)
{
    if (!IsEnabled() || m_parentInputEnabled != 1 || !m_inputEnabled.GetValue() ||
        (static_cast<uint32_t>(m_effectiveUpdateMask) & ActiveGroupMask()) == 0)
        return false;
    bool found = false;
    if (UsesKey(key))
    {
        SortedInsertComponent(list, this);
        found = true;
    }
    for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child->FindKeyPressComponents(key, list))
            found = true;
    }
    return found;
}

void Component::SortedInsertComponent(std::vector<Component*>& list, Component* component)
{
    if (component == nullptr)
        return;
    const int layer = component->m_resolvedDrawLayer;
    auto at = std::upper_bound(list.begin(), list.end(), layer, [](int value, const Component* entry) {
        return entry != nullptr && value < entry->m_resolvedDrawLayer;
    });
    list.insert(at, component);
}

bool Component::FindChildComponentAtPoint(const _Vector2<float>& point, Component*& out)
{
    out = nullptr;
    const std::vector<GameCore::GameCoreEntity*>& children = GetChildren();
    for (size_t i = children.size(); i-- > 0;)
    {
        Component* child = TryCast<Component>(children[i]);
        if (child && child->IsEnabled() && child->PointInside(point))
        {
            out = child;
            return true;
        }
    }
    return false;
}

bool Component::PointInsideBlockingComponent(const _Vector2<float>& point, const Component** out) const
{
    if (!IsEnabled() || m_parentInputEnabled != 1 || !m_inputEnabled.GetValue() || !IsVisible() ||
        (static_cast<uint32_t>(m_effectiveUpdateMask) & ActiveGroupMask()) == 0 || m_cachedBoundsValid != 1 ||
        point.x < m_cachedBounds[0] || point.x > m_cachedBounds[2] || point.y < m_cachedBounds[1] ||
        point.y > m_cachedBounds[3])
        return false;
    if (GetBlocksInputFromGame())
    {
        if (PointInside(point))
        {
            if (out)
                *out = this;
            return true;
        }
        if (ClipsChildrenAsVisual(*this))
            return false;
    }
    else if (ClipsChildrenAsVisual(*this) && !PointInside(point))
    {
        return false;
    }
    for (const Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child->PointInsideBlockingComponent(point, out))
            return true;
    }
    return false;
}

bool Component::SendTouchDownEvent(const _Vector2<float>& point, bool obscured)
{
    if (!GetShouldProcessInput())
        return false;
    bool handled = false;
    const _Vector2<float> client = ScreenToClient(point);
    if (obscured)
        OnTouchDownObscured(client, handled);
    else
        OnTouchDown(client, handled);
    return handled;
}

bool Component::SendTouchDownOutsideEvent(const _Vector2<float>& point)
{
    if (!GetShouldProcessInput() || !HasFocus())
        return false;
    bool handled = false;
    OnTouchDownOutside(ScreenToClient(point), handled);
    if (!handled)
        DropFocus();
    return handled;
}

bool Component::SendTouchMovedEvent(const _Vector2<float>& point)
{
    if (!GetShouldProcessInput())
        return false;
    bool handled = false;
    const _Vector2<float> client = ScreenToClient(point);
    if (PointInside(point))
        OnTouchMoved(client, handled);
    else
        OnTouchMovedOutside(client, handled);
    return handled;
}

bool Component::SendTouchUpEvent(const _Vector2<float>& point)
{
    if (!GetShouldProcessInput())
    {
        DropFocus();
        return false;
    }
    bool handled = false;
    const _Vector2<float> client = ScreenToClient(point);
    if (PointInside(point))
        OnTouchUp(client, handled);
    else
        OnTouchUpHeldOutside(client, handled);
    if (!handled)
        DropFocus();
    return handled;
}

bool Component::SendMultiTouchDownEvent(const UITouchInfo& touch)
{
    if (!GetShouldProcessMultiTouch())
        return false;
    bool handled = false;
    OnMultiTouchDown(touch, handled);
    return handled;
}

bool Component::SendMultiTouchMovedEvent(const UITouchInfo& touch)
{
    if (!GetShouldProcessMultiTouch())
        return false;
    bool handled = false;
    OnMultiTouchMoved(touch, handled);
    return handled;
}

bool Component::SendMultiTouchUpEvent(const UITouchInfo& touch)
{
    if (!GetShouldProcessMultiTouch())
        return false;
    bool handled = false;
    OnMultiTouchUp(touch, handled);
    return handled;
}

bool Component::SendKeyPressedEvent(unsigned int key)
{
    if (!GetShouldProcessInput())
        return false;
    bool handled = false;
    OnKeyPressed(key, handled);
    return handled;
}

void Component::RequestFocus()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->RequestComponentFocus(this);
}

void Component::RequestExclusiveFocus()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->RequestComponentExclusiveFocus(this);
}

void Component::DropFocus()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager && manager->GetFocusedComponent() == this)
        manager->RequestComponentDropFocus(this);
}

bool Component::HasFocus() const
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager && manager->GetFocusedComponent() == this;
}

bool Component::ContainsFocus() const
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const Component* focused = manager ? manager->GetFocusedComponent() : nullptr;
    return focused != nullptr && (focused == this || focused->IsAncestor(this));
}

AsciiString Component::ToString() const
{
    std::string out;
    out.reserve(1024);
    const AsciiString& id = GetId();
    out.append(GetTypeInfo() ? GetTypeInfo()->GetName().GetValue()._GetPtr() : "");
    out.append("\n{\n");
    out.append("  id: \"").append(id._GetPtr()).append("\",\n");
    out.append("  Properties:\n  {\n");
    const UIPropertyMap& properties = GetPropertyMap();
    for (auto it = properties.Begin(); it != properties.End(); ++it)
    {
        const UIPropertyMapEntryGeneric* entry = it->second.entry;
        if (entry == nullptr)
            continue;
        out.append("    \"").append(entry->GetName().GetValue()._GetPtr()).append("\"<");
        out.append(UIPropertyType::ToExposedName(entry->GetType())._GetPtr());
        out.append("> = ").append(entry->ToSerializedString()._GetPtr()).append(",\n");
    }
    out.append("  },\n");
    out.append("  Children:\n  {\n");
    unsigned int index = 0;
    for (const Component* child = GetFirstChild(); child; child = child->GetNextSibling(), ++index)
    {
        const std::string slot = std::string(id._GetPtr()) + "[" + std::to_string(index) + "]";
        out.append("    ").append(slot).append(" = ");
        AppendIndented(out, child->ToString()._GetPtr(), "    ");
        out.append(", // ").append(slot).append("\n");
    }
    out.append("  },\n");
    out.append("}");
    return ToAscii(out);
}

AsciiString Component::GetDebugStr() const
{
    std::string out(GetTypeInfo() ? GetTypeInfo()->GetName().GetValue()._GetPtr() : "");
    out.append("\n{");
    out.append("  ");
    AppendIndented(out, GetDebugStrBody()._GetPtr(), "  ");
    out.append("\n}");
    return ToAscii(out);
}

AsciiString Component::GetDebugStrBody() const
{
    std::string out("\nm_id = ");
    out.append(GetId()._GetPtr());
    out.append("\nm_bHasFocus = ");
    out.append(m_bHasFocus == 1 ? "true" : "false");
    return ToAscii(out);
}
} // namespace Plinth
