// What a Component contributes to the manager's frame: its cached masks and per-frame values, the
// first-update hooks, the change tags, the draw layer by number and by name, the geometry defaults
// that positioned components replace, and its code triggers.
#include "engine/ui/core/component.h"

#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/component_type_info.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
// --- Per-frame cached values ---------------------------------------------------------------------

void Component::RefreshEffectiveMasks()
{
    // A mask of -1 means "take the parent's". The parent's effective mask is read as it stands,
    // not worked out again, so parents have to be refreshed before their children. With a parent
    // at 4, an own mask of -1 gives 4 and an own mask of 2 stays 2; without a parent, -1 remains
    // -1.
    m_effectiveUpdateMask = m_updateMask.GetValue();
    if (m_effectiveUpdateMask == -1 && m_parent)
        m_effectiveUpdateMask = m_parent->m_effectiveUpdateMask;
    m_effectiveAnimationUpdateMask = m_animationUpdateMask.GetValue();
    if (m_effectiveAnimationUpdateMask == -1 && m_parent)
        m_effectiveAnimationUpdateMask = m_parent->m_effectiveAnimationUpdateMask;
}

void Component::UpdateCachedFields()
{
    RefreshEffectiveMasks();
    m_containsBlockingComponent = 0;
    m_cachedBoundsValid = 0;
    m_cachedBounds[0] = 0.0f;
    m_cachedBounds[1] = 0.0f;
    m_cachedBounds[2] = 0.0f;
    m_cachedBounds[3] = 0.0f;
}

void Component::PreUpdate()
{
    // Loading is finished even for a component that is not updating; only the hooks below wait for
    // that. Their pending flags stay set over the early return, so they run in the first frame in
    // which the component updates, FirstUpdate ahead of EnabledFirstUpdate.
    if (!IsLoaded())
        FinishLoading(false);
    if (!IsUpdating())
        return;
    if (m_firstUpdatePending == 1)
        InvokeFirstUpdate();
    if (m_enabledFirstUpdatePending == 1)
        InvokeEnabledFirstUpdate();
}

void Component::Update(float)
{
    // Tags go first, so a data change in the parent is already flagged when the data sources run.
    UpdateChangeTags();
    UpdateDataSources();
}

void Component::PostUpdate()
{
    if (IsUpdating())
        UpdatePropertyModifiers();
    // Runs a second time in the frame, and also for components that are not updating, to pick up
    // parent tags that moved since Update.
    UpdateChangeTags();
}

// --- Change tags ---------------------------------------------------------------------------------

int32_t Component::AdvanceChangeTag(int32_t tag)
{
    if (tag == 1)
        return 2;
    // Steps over -1 and 0, so neither is ever a result: after -3 comes -2, and after -2 comes 1.
    // The value -1 is kept for the settled tag of a component without a parent.
    if (tag == -2 || tag == -1 || tag == 0)
        return 1;
    // Counted unsigned: past the largest value the tag goes on through the negative numbers.
    return static_cast<int32_t>(static_cast<uint32_t>(tag) + 1u);
}

void Component::UpdateChangeTags()
{
    // With no parent to follow, a fresh mark of 1 is only settled to -1. Left at 1, it would make
    // the children count as changed on every call, since they treat a parent tag of 1 as a change.
    if (m_parent == nullptr)
    {
        if (m_transformChangeTag == 1)
            m_transformChangeTag = -1;
        if (m_clippingChangeTag == 1)
            m_clippingChangeTag = -1;
        if (m_dataChangeTag == 1)
            m_dataChangeTag = -1;
        return;
    }
    const Component& parent = *m_parent;
    // A change shows as a difference between the parent's tag and the copy taken last time; a 1 on
    // either side forces one even when the two are equal. With an own tag of 1, a copy of 1 and a
    // parent at 5, the copy becomes 5 and the own tag 2, and the next call finds nothing new. The
    // changed flags are only ever set here, so whoever consumes them has to clear them.
    if (m_parentTransformChangeTag != parent.m_transformChangeTag || m_parentTransformChangeTag == 1 ||
        parent.m_transformChangeTag == 1)
    {
        // A moved parent moves the clipping with it.
        m_transformChanged = 1;
        m_parentTransformChangeTag = parent.m_transformChangeTag;
        m_transformChangeTag = AdvanceChangeTag(m_transformChangeTag);
        m_clippingChanged = 1;
        // Copying the clipping tag along with the transform tag keeps the next call from counting
        // the same clipping change again in the branch below.
        m_parentClippingChangeTag = parent.m_clippingChangeTag;
        m_clippingChangeTag = AdvanceChangeTag(m_clippingChangeTag);
    }
    else if (m_parentClippingChangeTag != parent.m_clippingChangeTag || m_parentClippingChangeTag == 1 ||
             parent.m_clippingChangeTag == 1)
    {
        m_clippingChanged = 1;
        m_parentClippingChangeTag = parent.m_clippingChangeTag;
        m_clippingChangeTag = AdvanceChangeTag(m_clippingChangeTag);
    }
    // Checked apart from the two branches above, because data can change in the same call as a
    // move.
    if (m_parentDataChangeTag == 1 || parent.m_dataChangeTag == 1 ||
        m_parentDataChangeTag != parent.m_dataChangeTag)
    {
        m_dataChanged = 1;
        m_parentDataChangeTag = parent.m_dataChangeTag;
        m_dataChangeTag = AdvanceChangeTag(m_dataChangeTag);
    }
}

// --- Flags travelling down -----------------------------------------------------------------------

void Component::PropagateVisibleChangeToChildren()
{
    // Tells direct children only. A child whose value flips goes through OnPropertyChanged, which
    // calls this function on that child in turn. The next sibling is read after the child's
    // handlers have run, so a handler must leave that child in the list.
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
        c->UpdateCachedParentVisible();
}

void Component::PropagateUpdatingChangeToChildren()
{
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
        c->UpdateCachedParentUpdating();
}

void Component::PropagateInputEnabledChangeToChildren()
{
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
        c->UpdateCachedParentInputEnabled();
}

// Each of the three runs the child's own property change only when its effective value flipped, so a
// child already hidden hears nothing when its parent hides, and the change goes on down from there.
void Component::UpdateCachedParentVisible()
{
    if (m_parent == nullptr)
        return;
    const bool before = IsVisible();
    // Has to be written between the two readings of IsVisible, as the comparison is what detects
    // the flip.
    m_parentVisible = m_parent->IsVisible() ? 1 : 0;
    if (IsVisible() != before)
        OnPropertyChanged(m_visible.GetEntry());
}

void Component::UpdateCachedParentUpdating()
{
    if (m_parent == nullptr)
        return;
    const bool before = IsUpdating();
    m_parentUpdating = m_parent->IsUpdating() ? 1 : 0;
    if (IsUpdating() != before)
        OnPropertyChanged(m_updating.GetEntry());
}

void Component::UpdateCachedParentInputEnabled()
{
    if (m_parent == nullptr)
        return;
    const bool before = GetIsInputEnabled();
    m_parentInputEnabled = m_parent->GetIsInputEnabled() ? 1 : 0;
    if (GetIsInputEnabled() != before)
        OnPropertyChanged(m_inputEnabled.GetEntry());
}

void Component::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    const bool isEnabled = entry == GetEnabledEntry();
    const bool isVisible = entry == m_visible.GetEntry();
    const bool isUpdating = entry == m_updating.GetEntry();
    const bool isInputEnabled = entry == m_inputEnabled.GetEntry();
    // The cached copies are renewed before the base class and the branches below run, so code that
    // reads them during the notice sees the new value. When the notice comes from a parent's flip,
    // the own value has not changed and the same copy is written again.
    if (isEnabled)
        m_cachedEnabled = GetEnabledEntry()->GetValue() ? 1 : 0;
    else if (isVisible)
        m_cachedVisible = m_visible.GetValue() ? 1 : 0;
    else if (isUpdating)
        m_cachedUpdating = m_updating.GetValue() ? 1 : 0;

    GameCoreEntity::OnPropertyChanged(entry);

    // While loading, a layer name and number may arrive in either order, so neither overwrites the
    // other until loading has finished.
    if (IsLoaded())
    {
        if (entry == m_layerName.GetEntry())
        {
            SetEditorHeaderDirty();
            UpdateLayerNumberFromLayerName();
        }
        else if (entry == m_layer.GetEntry())
        {
            SetEditorHeaderDirty();
            UpdateLayerNameFromLayerNumber();
        }
        else if (entry != nullptr && entry == m_dataName)
        {
            // Requiring a non-null entry above keeps a null entry from matching a null m_dataName.
            // The parent is told directly as well, so it hears of the change even if an override
            // of OnDataNameChanged does not pass it up.
            OnDataNameChanged(this);
            if (m_parent)
                m_parent->OnDataNameChanged(this);
        }
    }
    if (isEnabled)
    {
        // Re-enabled components re-derive their geometry and run EnabledFirstUpdate again.
        m_transformChangeTag = 1;
        // Setting the copy of the parent's tag to 1 forces the next UpdateChangeTags to act
        // although the parent has not moved. That advances the own tag, which is how the children
        // learn of it.
        m_parentTransformChangeTag = 1;
        m_clippingChangeTag = 1;
        m_parentClippingChangeTag = 1;
        m_enabledFirstUpdatePending = 1;
    }
    else if (isVisible)
    {
        SetEditorHeaderDirty();
        PropagateVisibleChangeToChildren();
    }
    else if (isUpdating)
    {
        // Marks the geometry as the enabled branch does, but does not ask for EnabledFirstUpdate
        // again.
        m_transformChangeTag = 1;
        m_parentTransformChangeTag = 1;
        m_clippingChangeTag = 1;
        m_parentClippingChangeTag = 1;
        SetEditorHeaderDirty();
        PropagateUpdatingChangeToChildren();
    }
    else if (isInputEnabled)
    {
        SetEditorHeaderDirty();
        PropagateInputEnabledChangeToChildren();
    }
    // Raised last, after the change has gone down the tree, so listeners on descendants are called
    // before those on this component. The handled flag is not read afterwards.
    if (m_bFirePropertyChangedEvent == 1)
    {
        bool handled = false;
        m_onPropertyChangedEvent.Raise(this, entry, handled);
    }
}

// --- Draw layers ---------------------------------------------------------------------------------

const AsciiString& Component::GetLayerNameUseParent()
{
    static const AsciiString s_name("< use parent >");
    return s_name;
}

void Component::UpdateLayerNumberFromLayerName()
{
    // An empty name must leave the number alone. UpdateLayerNameFromLayerNumber writes an empty
    // name for a number that has no layer, and looking that name up would turn a draw layer of 5
    // into -1.
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || m_layerName.GetValue().IsEmpty())
        return;
    m_layer.SetValue(manager->GetLayerNumber(m_layerName.GetValue()));
}

void Component::UpdateLayerNameFromLayerNumber()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    AsciiString name;
    // A number without a layer clears the name, so the name of the previous layer does not linger.
    if (!manager->GetLayerName(GetDrawLayer(), name))
        name = AsciiString();
    m_layerName.SetValue(name);
}

void Component::RequestBringToFront()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->RequestBringToFront(this);
}

const Lattice::Clipping::UIConvexHull& Component::GetConvexHull() const
{
    return Lattice::Clipping::UIConvexHull::Empty;
}

Lattice::IComponentDrawLayerSource* Component::GetDrawLayerSource() const
{
    // Screens bound to a game task of their own would answer through it; this program has none.
    return UserInterfaceManager::GetCurrent();
}

// --- Geometry defaults ---------------------------------------------------------------------------

const UIComponentTransform& Component::GetLocalTransform() const
{
    return UIComponentTransform::Identity;
}

const UIComponentTransform& Component::GetAbsoluteTransform() const
{
    // Climbs to the nearest ancestor that overrides this. The reference belongs to that ancestor
    // or to the shared identity, so it must not be kept beyond the ancestor's life.
    return m_parent ? m_parent->GetAbsoluteTransform() : UIComponentTransform::Identity;
}

bool Component::IsAbsoluteTransformInvertible() const
{
    // GetAbsoluteTransform, this function and GetAbsoluteTransformInverse climb separately. A
    // class that overrides one needs all three, or the answers come from different ancestors.
    return m_parent ? m_parent->IsAbsoluteTransformInvertible() : true;
}

const UIComponentTransform& Component::GetAbsoluteTransformInverse() const
{
    // Does not check that an inverse exists; callers ask IsAbsoluteTransformInvertible first, as
    // ScreenToClient does.
    return m_parent ? m_parent->GetAbsoluteTransformInverse() : UIComponentTransform::Identity;
}

const UIComponentTransform& Component::GetParentAbsoluteTransform() const
{
    return m_parent ? m_parent->GetAbsoluteTransform() : UIComponentTransform::Identity;
}

UIComponentTransform Component::CalculateAbsoluteTransform() const
{
    // Multiplies the local transforms anew all the way to the root instead of reading an absolute
    // one. The operand order matters, since matrix products do not commute.
    if (m_parent == nullptr)
        return GetLocalTransform();
    return UIComponentTransform::Multiply(GetLocalTransform(), m_parent->CalculateAbsoluteTransform());
}

_Vector2<float> Component::ClientToScreen(const _Vector2<float>& point) const
{
    return GetAbsoluteTransform().TransformPoint(point);
}

_Vector2<float> Component::ScreenToClient(const _Vector2<float>& point) const
{
    // A singular transform has no inverse, so the answer is a point far outside any client area
    // rather than a failure code.
    if (!IsAbsoluteTransformInvertible())
        return _Vector2<float>(4294967296.0f, 4294967296.0f);
    return GetAbsoluteTransformInverse().TransformPoint(point);
}

_Vector3<float> Component::TranslateAbsoluteToLocalSpace(const _Vector3<float>& point) const
{
    // Positioned components cache the absolute transform as they calculate it.
    (void)CalculateAbsoluteTransform();
    // Unlike ScreenToClient, this hands the point back unchanged when there is no inverse.
    if (!IsAbsoluteTransformInvertible())
        return point;
    return GetAbsoluteTransformInverse().TransformPoint(point);
}

// --- Code triggers -------------------------------------------------------------------------------

namespace
{
// The trigger type belongs to the widgets; the tree finds its record by name.
const UIComponentTypeInfo* TriggerType()
{
    static const AsciiString s_name("ComponentTrigger");
    const GameCore::Entities::IEntityBuilder* builder =
        Lattice::ComponentBuilderManager::GetInstance().GetBuilder(s_name);
    // Refuses a record that does not derive from Component, since callers create and convert tree
    // components with the result.
    if (builder == nullptr || builder->GetTypeInfo() == nullptr ||
        !builder->GetTypeInfo()->GetInheritsFrom(&Component::TypeInfo))
        return nullptr;
    return builder->GetTypeInfo();
}

bool IsTrigger(const Component* component, const UIComponentTypeInfo* type)
{
    // Accepts null for both arguments, so callers can pass on the result of a failed lookup
    // unchecked.
    return component != nullptr && type != nullptr && component->GetInheritsFrom(*type);
}

void MakeHiddenFixture(Component* component)
{
    component->SetCanDelete(false);
    component->SetCanRename(false);
    component->SetVisible(false);
    component->SetInputEnabled(false);
}
} // namespace

Component* Component::GetCodeTrigger(const AsciiString& id)
{
    static const AsciiString s_triggers("triggers");
    static const AsciiString s_code("code");
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const UIComponentTypeInfo* triggerType = TriggerType();
    // Checked before anything is created, so a call that fails here leaves no "triggers" branch
    // behind.
    if (manager == nullptr || triggerType == nullptr || id.IsEmpty())
        return nullptr;

    // Walks or builds the path triggers.code.<id> below this component, so the id "go" ends at
    // "triggers.code.go".
    Component* parent = this;
    for (const AsciiString* step : {&s_triggers, &s_code})
    {
        Component* child = parent->GetComponent(*step);
        if (child == nullptr)
            child = manager->CreateComponent<Component>(parent, *step);
        else
            child = ConvertComponentToType<Component>(child);
        if (child == nullptr)
            return nullptr;
        // Applied to existing steps too, so each call puts these settings back if they were
        // changed in between.
        MakeHiddenFixture(child);
        parent = child;
    }

    // A component of another type under this id is replaced, so pointers to the old one must not
    // be used after the call; a trigger that is already there is returned as it is.
    Component* trigger = parent->GetComponent(id);
    if (trigger != nullptr && !IsTrigger(trigger, triggerType))
        trigger = ReplaceWithType(trigger, *triggerType);
    else if (trigger == nullptr)
        trigger = manager->CreateComponentOfType(parent, *triggerType, id);
    if (trigger == nullptr)
        return nullptr;
    MakeHiddenFixture(trigger);
    return trigger;
}

bool Component::InvokeCodeTrigger(const AsciiString& id)
{
    return InvokeCodeTrigger(id, nullptr);
}

bool Component::InvokeCodeTrigger(const AsciiString& id, Component* source)
{
    static const AsciiString s_triggers("triggers");
    static const AsciiString s_code("code");
    // Looks only, and never creates: a missing step leaves trigger null, and IsTrigger then
    // answers false.
    Component* triggers = GetComponent(s_triggers);
    Component* code = triggers ? triggers->GetComponent(s_code) : nullptr;
    Component* trigger = code ? code->GetComponent(id) : nullptr;
    if (!IsTrigger(trigger, TriggerType()))
        return false;
    trigger->FireTrigger(source);
    return true;
}

bool Component::InvokeTrigger(const AsciiString& path)
{
    // Takes a dotted path relative to this component, so it reaches triggers outside the
    // "triggers.code" branch as well.
    Component* trigger = GetComponent(path);
    if (!IsTrigger(trigger, TriggerType()))
        return false;
    trigger->FireTrigger(nullptr);
    return true;
}
} // namespace Plinth
