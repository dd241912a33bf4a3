/*
 * Implements the UI tree node: its typed parent link, visibility and update flags, path lookup,
 * events, and cloning or conversion to another type. The entity base holds the child list, while
 * m_parent mirrors the base's parent link for components and is set or cleared only around the
 * base's own attach and detach. Attaching and detaching also move the loaded data nodes, mark
 * layout and change tags, and notify each ancestor up to the scene root. During a restricted pass,
 * a change of parent first asks HasPermissionToModifyScene, which looks for a live ticket on the
 * way up. Visibility, updating and full paths are answered from caches, so code that alters the
 * tree or an id must keep those caches in step.
 */
#include "engine/ui/core/component.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

namespace Plinth
{
namespace
{
// Built once per process; the wrappers of every instance bind to these in table order, which is the
// order a component's property map lists them.
const UIPropertyDeclarationHeader<bool>& VisibleDeclaration()
{
    // Being local to the function, the declaration is built at the first call, so a component
    // constructed while another file's statics are still initialising finds it ready. The
    // functions below work the same way.
    static const UIPropertyDeclarationHeader<bool> s_declaration("visible", true);
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& UpdatingDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("updating", true);
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& InputEnabledDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("inputEnabled", false);
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& IsPickableDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("isPickable", true);
    return s_declaration;
}
const UIPropertyDeclarationHeader<int>& LayerDeclaration()
{
    static const UIPropertyDeclarationHeader<int> s_declaration("layer", -1);
    return s_declaration;
}
const UIPropertyDeclarationHeader<int>& LayerOffsetDeclaration()
{
    static const UIPropertyDeclarationHeader<int> s_declaration("layerOffset", 0);
    return s_declaration;
}
const UIPropertyDeclarationHeader<int>& UpdateMaskDeclaration()
{
    static const UIPropertyDeclarationHeader<int> s_declaration("updateMask", -1);
    return s_declaration;
}
const UIPropertyDeclarationHeader<int>& AnimationUpdateMaskDeclaration()
{
    static const UIPropertyDeclarationHeader<int> s_declaration("animationUpdateMask", -1);
    return s_declaration;
}
const UIPropertyDeclarationHeader<AsciiString>& LayerNameDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("layerName", AsciiString());
    return s_declaration;
}

constexpr char c_screenRootId[] = "$ROOT_Screen$";
// The array size counts the terminating zero, so one is taken off: 14 bytes give a length of 13,
// the number of characters a path must match.
constexpr unsigned int c_screenRootIdLength = sizeof(c_screenRootId) - 1;

// Maps the separator in front of a step to the way that step is looked up. In "Panel@Ok" the '@'
// decides how "Ok" is searched and has no effect on "Panel". A '.' has no case of its own and
// falls to the default, a search among direct children.
int SearchTypeOfSeparator(char c)
{
    switch (c)
    {
    case ':':
        return Lattice::SearchType::SearchFromParentScreen;
    case '@':
        return Lattice::SearchType::SearchDescendants;
    case '^':
        return Lattice::SearchType::SearchAncestors;
    default:
        return Lattice::SearchType::SearchChildren;
    }
}
} // namespace

UIComponentTypeInfo Component::TypeInfo("Component", GenerateCustomTypeId(), 1, &Component::GetContracts,
                                        &GameCore::GameCoreEntity::TypeInfo,
                                        new GameCore::Entities::EntityBuilder<Component>("Component"));

void Component::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("Component"));
    sets.children.insert(UIComponentTypeInfo::ContractName("Component"));
}

// Stepping an iterator that is already at the end leaves it there, since a null component stays
// null.
Component::ChildIterator& Component::ChildIterator::operator++()
{
    component = component ? component->GetNextSibling() : nullptr;
    return *this;
}

// Binds the property wrappers first, because the cached flags below are read through them. The
// Init order is also the order in which the property map lists the entries, so reordering these
// lines changes what listings show.
Component::Component()
{
    m_visible.Init(this, VisibleDeclaration());
    m_updating.Init(this, UpdatingDeclaration());
    m_inputEnabled.Init(this, InputEnabledDeclaration());
    m_isPickable.Init(this, IsPickableDeclaration());
    m_layer.Init(this, LayerDeclaration());
    m_layerOffset.Init(this, LayerOffsetDeclaration());
    m_updateMask.Init(this, UpdateMaskDeclaration());
    m_animationUpdateMask.Init(this, AnimationUpdateMaskDeclaration());
    m_layerName.Init(this, LayerNameDeclaration());
    // The caches hold exactly 0 or 1, and readers such as IsVisible compare with 1 and do not test
    // for non-zero.
    m_cachedEnabled = GetEnabledEntry()->GetValue() ? 1 : 0;
    m_cachedVisible = m_visible.GetValue() ? 1 : 0;
    m_cachedUpdating = m_updating.GetValue() ? 1 : 0;
    RegisterEvents();
    GameCore::EntityHeader* header = GetEditorHeader();
    header->m_headerColour = 0xFF535353u;
    header->m_secondHeaderColour = 0xFFCC872Cu;
    header->m_value1 = 3;
}

// Takes the component apart while its members and child list can still be read: callbacks, ticket,
// loaded data, then the notice to the manager. The loaded data step needs the child list, so it
// cannot move behind anything that empties it.
Component::~Component()
{
    // The callbacks are owned here through raw pointers, so they are deleted before the map that
    // holds them is cleared.
    for (auto& pair : m_animationCallbacks)
        delete pair.second;
    m_animationCallbacks.clear();
    m_playingAnimations.clear();
    // A ticket outliving its component must not point at it.
    if (SmartPtr<Lattice::Internal::ComponentModifyTicket> ticket = m_modifyTicket.Lock())
        ticket->ClearComponent();
    m_modifyTicket = nullptr;
    if (m_loadedData)
    {
        // A child's data node belongs to the child: it leaves this node before this node's subtree
        // goes, whichever of the two components dies first.
        for (GameCoreEntity* entity : GetChildren())
        {
            if (Component* child = TryCast<Component>(entity); child != nullptr && child->m_loadedData != nullptr)
            {
                const UILoadingHooks& hooks = GetUILoadingHooks();
                // Only a node that still hangs under this component's own node is detached. A
                // child whose data sits elsewhere, such as a screen kept in its own file, is left
                // alone.
                if (hooks.GetDefinitionParent && hooks.DetachDefinition &&
                    hooks.GetDefinitionParent(*child->m_loadedData) == m_loadedData)
                    hooks.DetachDefinition(*child->m_loadedData);
            }
        }
        if (const auto destroy = GetUILoadingHooks().DeleteDefinition)
            destroy(m_loadedData);
        m_loadedData = nullptr;
    }
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->ComponentDeleting(this);
    m_guardHead = c_guardDead;
    m_guardEvents = c_guardDead;
    m_guardTail = c_guardDead;
}

void Component::SetId(const AsciiString& id)
{
    GameCoreEntity::SetId(id);
}

bool Component::IsEnabled() const
{
    return GameCoreEntity::IsEnabled();
}

// Settles everything that depends on the loaded values and on the place in the tree. The inherited
// flags come first, then the data name entry and the layer pair, so that listeners of the
// finished-loading event see a consistent component.
void Component::OnFinishedLoading()
{
    GameCoreEntity::OnFinishedLoading();
    UpdateCachedParentVisible();
    UpdateCachedParentUpdating();
    UpdateCachedParentInputEnabled();
    static const UIPropertyMapEntryGeneric::Name s_dataName("dataname");
    m_dataName = GetPropertyMap().GetPropertyInternal<AsciiString>(s_dataName);
    // Loaded data names a layer or numbers it; from here on the two follow each other.
    if (m_layerName.GetValue().IsEmpty())
        UpdateLayerNameFromLayerNumber();
    else
        UpdateLayerNumberFromLayerName();
    bool handled = false;
    // Raised before the stamp below, so a value that a listener sets here becomes part of the
    // initial values and survives a later reset.
    m_onFinishedLoadingEvent.Raise(this, handled);
    // What the component holds now is what states and resets return to.
    StampInitialPropertyVals();
}

// Combines the component's own flag with the one cached from its parent, without walking up the
// tree. The answer is only as fresh as m_parentVisible, which is why attaching a child and
// finishing loading both refresh it.
bool Component::IsVisible() const
{
    return m_cachedVisible == 1 && m_parentVisible == 1;
}

bool Component::IsUpdating() const
{
    return m_cachedUpdating == 1 && m_parentUpdating == 1;
}

// Passes the question up the tree; a component without a parent answers true.
bool Component::GetStrictSortChildren() const
{
    return m_parent ? m_parent->GetStrictSortChildren() : true;
}

// Writes to the "text" property if the component has one, and to "texture" only when there is no
// "text". With neither, the value is dropped and nothing changes.
void Component::SetDataNameValue(const AsciiString& value)
{
    static const UIPropertyMapEntryGeneric::Name s_text("text");
    static const UIPropertyMapEntryGeneric::Name s_texture("texture");
    UIPropertyMap& map = GetPropertyMap();
    if (UIPropertyMapEntry<AsciiString>* text = map.GetPropertyInternal<AsciiString>(s_text))
        text->SetValue(value);
    else if (UIPropertyMapEntry<AsciiString>* texture = map.GetPropertyInternal<AsciiString>(s_texture))
        texture->SetValue(value);
}

int Component::GetDrawLayer() const
{
    return m_layer.GetValue();
}

// Sums the offsets from this component up to the top of its tree, unlike GetDrawLayer, which reads
// only the component's own value. With 2 here, 1 on the parent and 5 on the grandparent the result
// is 8.
int Component::GetDrawLayerOffset() const
{
    int offset = 0;
    for (const Component* c = this; c; c = c->m_parent)
        offset += c->m_layerOffset.GetValue();
    return offset;
}

// Carries the notice up parent by parent with the source unchanged, so an ancestor can tell which
// component it came from. At the top it ends without effect.
void Component::OnDataNameChanged(Component* source)
{
    if (m_parent)
        m_parent->OnDataNameChanged(source);
}

unsigned int Component::GetMemoryFootprint() const
{
    return static_cast<unsigned int>(sizeof(*this)) + GetMemoryAllocationsSize();
}

unsigned int Component::GetMemoryAllocationsSize() const
{
    // Counts capacities and not lengths, since the reserved memory is what is held.
    unsigned int size = GetId().GetHeapCapacity() + GetPropertyMap().GetMemoryAllocationsSize() +
                        static_cast<unsigned int>(GetChildren().capacity() * sizeof(GameCoreEntity*)) +
                        m_cachedPathFromRoot.GetHeapCapacity() + m_finishedAnimationName.GetHeapCapacity();
    for (const auto& entry : m_events)
        size += 16u + entry.second->GetMemoryFootprint();
    // A delegate list is counted at 32 bytes whatever it holds.
    const auto member = [&size](const auto& event)
    { size += event.GetMemoryAllocationsSize() + (event.HasDelegateList() ? 32u : 0u); };
    member(m_onPropertyChangedEvent);
    member(m_onAnimationFinishedEvent);
    member(m_onFinishedLoadingEvent);
    member(m_onBeforeResetEvent);
    member(m_onResetEvent);
    member(m_onTouchDownEvent);
    member(m_onTouchDownObscuredEvent);
    member(m_onTouchDownOutsideEvent);
    member(m_onTouchUpEvent);
    member(m_onTouchUpHeldOutsideEvent);
    member(m_onTouchMovedEvent);
    member(m_onTouchMovedOutsideEvent);
    member(m_onFocusLostEvent);
    member(m_onFocusGainedEvent);
    member(m_onFirstUpdateEvent);
    member(m_onEnabledFirstUpdateEvent);
    member(m_onMultiTouchDownEvent);
    member(m_onMultiTouchMovedEvent);
    member(m_onMultiTouchUpEvent);
    member(m_keyPressedEvent);
    return size;
}

void Component::SetUnsaved()
{
    GameCoreEntity::SetUnsaved();
}

// Buttons 1, 2 and 3 stand for enabled, visible and input enabled. The live entry is returned and
// its name, value and backup are copied silently into copyOut. For another number the result is
// null and copyOut is left untouched, so check the result before reading the copy.
const UIPropertyMapEntry<bool>* Component::GetPropertyForQuickButton(int button,
                                                                     UIPropertyMapEntry<bool>& copyOut)
{
    const UIPropertyMapEntry<bool>* entry = nullptr;
    switch (button)
    {
    case 1:
        entry = GetEnabledEntry();
        break;
    case 2:
        entry = m_visible.GetEntry();
        break;
    case 3:
        entry = m_inputEnabled.GetEntry();
        break;
    default:
        return nullptr;
    }
    copyOut.SetName(entry->GetName());
    copyOut.SetValueSilently(entry->GetValue());
    copyOut.SetBackupSilently(entry->GetBackupValue());
    return entry;
}

// --- Tree ----------------------------------------------------------------------------------------

bool Component::IsAncestor(const Component* component) const
{
    // Answers whether the given component lies above this one, not below it. A component does not
    // count as its own ancestor, and null gives false.
    if (component == nullptr || component == this)
        return false;
    for (const Component* c = m_parent; c; c = c->m_parent)
    {
        if (c == component)
            return true;
    }
    return false;
}

// The walk starts at the component itself, so a screen answers with itself and not with a screen
// around it. The result is null when no screen is found up to the top.
Component* Component::GetParentScreen() const
{
    for (const Component* c = this; c; c = c->m_parent)
    {
        if (c->GetInheritsFrom(ComponentScreen::TypeInfo))
            return const_cast<Component*>(c);
    }
    return nullptr;
}

GameCore::IGameTask* Component::GetIGameTask() const
{
    const Component* screen = GetParentScreen();
    // The static cast relies on GetParentScreen returning only components that inherit from
    // ComponentScreen.
    return screen != nullptr ? static_cast<const ComponentScreen*>(screen)->GetIGameTask() : nullptr;
}

// True only if the chain of parents reaches the scene root and no component below the root is
// marked for deletion. The root is tested first, so its own mark does not matter.
bool Component::IsAttachedToRoot() const
{
    if (this == Lattice::GetSceneRoot())
        return true;
    if (m_parent == nullptr || IsMarkedForDeletion())
        return false;
    return m_parent->IsAttachedToRoot();
}

// Narrows the entity's rule: the parent must also be a Component. AddChild and InsertChildAt rely
// on this check before they store a typed parent link.
bool Component::IsValidParent(const GameCore::GameCoreEntity* parent) const
{
    return GameCoreEntity::IsValidParent(parent) && parent != nullptr &&
           parent->GetInheritsFrom(Component::TypeInfo);
}

namespace
{
// Links the child's data node under the parent's before the data child at `index`, or last for -1 or
// when the parent's data has no more children than that.
void AttachChildLoadedDataAt(Component& parent, Component& child, int index)
{
    // Both components must have loaded data, since their nodes are dereferenced below; callers
    // ensure it through GetShouldAttachChildLoadedData.
    const UILoadingHooks& hooks = GetUILoadingHooks();
    if (hooks.InsertDefinitionChild == nullptr)
        return;
    ComponentInstantiationDefinition* before = nullptr;
    if (index >= 0 && hooks.GetFirstChild && hooks.GetNextSibling)
    {
        // With data children a, b, c and index 2 the loop steps from a to b to c, and the new node
        // goes in before c. With index 3 it runs off the end, before is null and the node goes
        // last.
        before = hooks.GetFirstChild(*parent.GetLoadedData());
        for (int i = 0; i < index && before != nullptr; ++i)
            before = hooks.GetNextSibling(*before);
    }
    hooks.InsertDefinitionChild(*parent.GetLoadedData(), *child.GetLoadedData(), before);
}

// The manager hears of every change that reaches its scene root.
void NotifySceneGraphChanged(const Component* ancestor)
{
    // The add and remove walks call this for each ancestor they pass, but it acts only at the
    // scene root. A change therefore reaches the manager once, and a change in a detached tree not
    // at all.
    if (ancestor == Lattice::GetSceneRoot())
    {
        if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
            manager->OnSceneGraphChanged();
    }
}
} // namespace

void Component::AddChild(GameCore::GameCoreEntity* child, int reason)
{
    // The cast gives null for an entity that is not a Component, and the typed overload ignores
    // null, so such a child is never added through here.
    AddChild(TryCast<Component>(child), reason);
}

unsigned int Component::InsertChildAt(GameCore::GameCoreEntity* child, unsigned int index)
{
    // A failure in the typed overload is -1, which the cast turns into 0xFFFFFFFF, the same
    // failure value the entity's own InsertChildAt uses.
    return static_cast<unsigned int>(InsertChildAt(TryCast<Component>(child), static_cast<int>(index)));
}

void Component::MoveChildTo(GameCore::GameCoreEntity* child, unsigned int index)
{
    MoveChildTo(TryCast<Component>(child), static_cast<int>(index));
}

void Component::AddChild(Component* child, int reason)
{
    if (child == nullptr || !child->IsValidParent(this))
        return;
    // Attaching first detaches from the old parent; when that is refused the child would end up in
    // two child lists, so the attach is refused as a whole.
    if (child->GameCoreEntity::GetParent() != nullptr && !child->HasPermissionToModifyScene())
        return;
    GameCoreEntity::AddChild(child, reason);
    // The entity may refuse the child. Its parent link is checked before the typed link, the data
    // or any notification is touched, so a refusal leaves no half-made attachment.
    if (child->GameCoreEntity::GetParent() != this)
        return;
    // Set before the notification, because the cached parent flags and the listeners work from the
    // typed link.
    child->m_parent = this;
    if (GetShouldAttachChildLoadedData(child))
        AttachChildLoadedDataAt(*this, *child, -1);
    InvokeOnChildAddedEvent(child);
}

// Follows the same steps as AddChild but returns the position the entity gave the child, or -1 if
// it was refused. The data node goes in at the requested index, where -1 means last.
int Component::InsertChildAt(Component* child, int index)
{
    if (child == nullptr || !child->IsValidParent(this))
        return -1;
    if (child->GameCoreEntity::GetParent() != nullptr && !child->HasPermissionToModifyScene())
        return -1;
    const unsigned int placed = GameCoreEntity::InsertChildAt(child, static_cast<unsigned int>(index));
    if (placed == 0xFFFFFFFFu || child->GameCoreEntity::GetParent() != this)
        return -1;
    child->m_parent = this;
    if (GetShouldAttachChildLoadedData(child))
        AttachChildLoadedDataAt(*this, *child, index);
    InvokeOnChildAddedEvent(child);
    return static_cast<int>(placed);
}

void Component::MoveChildTo(Component* child, int index)
{
    if (child == nullptr || child->m_parent != this)
        return;
    const std::vector<GameCoreEntity*>& children = GetChildren();
    const unsigned int n = static_cast<unsigned int>(children.size());
    // Other negative indices become huge as unsigned and are refused by the comparison. The value
    // -1 would be refused too, so it is let through by name.
    if (static_cast<unsigned int>(index) > n && index != -1)
        return;
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end() || static_cast<int>(it - children.begin()) == index)
        return;
    GameCoreEntity::MoveChildTo(child, static_cast<unsigned int>(index));
    // The data node leaves before it is linked again, because GetShouldAttachChildLoadedData is
    // true only while the node is not under this parent. A screen's data is not detached, so it
    // also is not linked again and keeps its place.
    child->DetachFromParentLoadedData();
    if (GetShouldAttachChildLoadedData(child))
        AttachChildLoadedDataAt(*this, *child, index == -1 || index == static_cast<int>(n) - 1 ? -1 : index);
    SetEditorHeaderDirty();
    InvalidateLayout();
}

// True only when both sides have data and the child's node is not already under this one.
// Components built from data that is already linked are thus not linked a second time.
bool Component::GetShouldAttachChildLoadedData(const Component* child) const
{
    const auto parentOf = GetUILoadingHooks().GetDefinitionParent;
    return child != nullptr && m_loadedData != nullptr && child->m_loadedData != nullptr && parentOf != nullptr &&
           parentOf(*child->m_loadedData) != m_loadedData;
}

void Component::DetachFromParentLoadedData()
{
    const UILoadingHooks& hooks = GetUILoadingHooks();
    if (m_loadedData == nullptr || hooks.GetDefinitionParent == nullptr || hooks.DetachDefinition == nullptr ||
        hooks.GetDefinitionParent(*m_loadedData) == nullptr)
        return;
    // A screen's data stays in the file that holds it while the screen is shown elsewhere.
    if (hooks.IsScreenDefinition && hooks.IsScreenDefinition(*m_loadedData))
        return;
    hooks.DetachDefinition(*m_loadedData);
}

void Component::PrepareToAttachChild(GameCore::GameCoreEntity* child, int reason)
{
    GameCoreEntity::PrepareToAttachChild(child, reason);
    if (Component* c = TryCast<Component>(child))
    {
        // The next update re-derives everything from the new parent.
        c->m_parentTransformChangeTag = 1;
        c->m_parentClippingChangeTag = 1;
        c->m_dataChangeTag = 1;
        c->m_parentDataChangeTag = 1;
    }
}

// Brings the child's inherited visible and input flags up to date before OnChildAdded and the
// ancestors' handlers run, so those do not read values from the old parent. The walk then tells
// this component and each ancestor in turn, nearest first.
void Component::InvokeOnChildAddedEvent(Component* child)
{
    SetEditorHeaderDirty();
    m_dataChanged = 1;
    child->m_dataChangeTag = 1;
    child->m_parentDataChangeTag = 1;
    child->UpdateCachedParentVisible();
    child->UpdateCachedParentInputEnabled();
    InvalidateLayout();
    OnChildAdded(child);
    for (Component* a = this; a; a = a->m_parent)
    {
        a->OnDescendantAdded(child);
        NotifySceneGraphChanged(a);
    }
}

void Component::InvokeOnChildRemovedEvent(Component* child)
{
    SetEditorHeaderDirty();
    InvalidateLayout();
    OnChildRemoved(child);
    for (Component* a = this; a; a = a->m_parent)
    {
        // The child's typed parent link is already cleared by now, so the parent it left is passed
        // along as the first argument.
        a->OnDescendantRemoved(this, child);
        NotifySceneGraphChanged(a);
    }
}

// The Component forms of the child notifications run from InvokeOnChildAddedEvent and
// InvokeOnChildRemovedEvent, which see the typed parent link already set; the entity's own
// notification would call them a second time for the same change.
void Component::OnChildAdded(GameCore::HierarchyChangeEventArgs& args)
{
    if (TryCast<Component>(args.entity) == nullptr)
        GameCoreEntity::OnChildAdded(args);
}

void Component::OnChildRemoved(GameCore::HierarchyChangeEventArgs& args)
{
    if (TryCast<Component>(args.entity) == nullptr)
        GameCoreEntity::OnChildRemoved(args);
}

void Component::DetachFromParent(int reason)
{
    if (m_parent == nullptr)
        return;
    // A component being destroyed always leaves its parent: staying linked would leave the parent
    // holding a freed child. Deletes inside the manager's passes are deferred before they get here.
    if (reason != GameCore::HierarchyChangeReason::Destroy && !HasPermissionToModifyScene())
        return;
    // The data node goes first, then the typed link with its notifications, and the entity's own
    // link last. Removal handlers therefore run while GetParent-style typed links are cleared but
    // the entity's child list still holds the child.
    DetachFromParentLoadedData();
    DetachFromParentTreeNode();
    GameCoreEntity::DetachFromParent(reason);
}

void Component::DetachFromParentTreeNode()
{
    // The parent is kept in a local because the member is cleared before the handlers run.
    // DetachFromParent has already checked that it is not null.
    Component* parent = m_parent;
    m_parent = nullptr;
    // A parent that is itself going away is not told about children leaving it.
    if (!parent->IsMarkedForDeletion())
        parent->InvokeOnChildRemovedEvent(this);
    SetEditorHeaderDirty();
}

void Component::ClearChildren()
{
    // Collected first: each deletion changes the child list being walked.
    std::vector<Component*> children;
    for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    // Through the manager: a screen among them is removed and announced, and deletes that must
    // wait are queued.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    for (Component* c : children)
    {
        if (manager != nullptr)
            manager->DeleteComponent(c);
        else
            GameCore::DestroyEntity(c);
    }
}

// The component does not keep its ticket alive; this is true only as long as somebody else holds
// it.
bool Component::HasLiveModifyTicket() const
{
    return m_modifyTicket.IsValid();
}

// Outside a restricted pass the answer is always yes. Inside one, a live ticket on this component
// or on an ancestor below the scene root allows the change, and so does a tree that never reaches
// the root.
bool Component::HasPermissionToModifyScene() const
{
    const Component* root = Lattice::GetSceneRoot();
    for (const Component* c = this; c; c = c->m_parent)
    {
        // Re-read at every step: a listener along the walk may end the pass.
        if (!Lattice::IsRestrictedModification())
            return true;
        // The root is tested before its ticket, so a ticket on the scene root itself opens
        // nothing.
        if (c == root)
            return false;
        if (c->HasLiveModifyTicket())
            return true;
    }
    return true;
}

// Gives out at most one ticket at a time. While one is live a further caller gets an empty pointer
// and must check for it. The component keeps only a weak link, so the permission ends when the
// holder lets the ticket go.
SmartPtr<Lattice::Internal::ComponentModifyTicket> Component::RequestModifyDescendantTree()
{
    if (HasLiveModifyTicket())
        return SmartPtr<Lattice::Internal::ComponentModifyTicket>();
    SmartPtr<Lattice::Internal::ComponentModifyTicket> ticket(
        new Lattice::Internal::ComponentModifyTicket(this));
    m_modifyTicket = ticket;
    return ticket;
}

// --- Paths ---------------------------------------------------------------------------------------

const AsciiString& Component::GetPathFromRoot() const
{
    // For ids "Main", "Panel" and "Ok" from the top down, the first call on "Ok" returns
    // "Main.Panel.Ok" and fills the caches of all three. Later calls return the stored text until
    // CachedPathFromRootDirty clears it.
    if (!m_cachedPathFromRoot.IsEmpty())
        return m_cachedPathFromRoot;
    if (m_parent == nullptr)
    {
        m_cachedPathFromRoot = GetId();
        return m_cachedPathFromRoot;
    }
    // Built from the parent's cached path, so a filled cache implies filled caches above it, which
    // is what lets invalidation stop at the first empty one.
    AsciiString path = m_parent->GetPathFromRoot();
    path.Append('.');
    path.Append(GetId());
    m_cachedPathFromRoot = path;
    return m_cachedPathFromRoot;
}

// Clears this path and those of the descendants, which all contain it as a prefix. An empty cache
// here means that nothing below was built from it, so the walk is skipped.
void Component::CachedPathFromRootDirty()
{
    if (m_cachedPathFromRoot.IsEmpty())
        return;
    m_cachedPathFromRoot = AsciiString();
    Component* c = GetFirstChild();
    while (c)
    {
        if (c->m_cachedPathFromRoot.IsEmpty())
        {
            // Nothing under an empty cache needs clearing, so the whole branch is passed over. The
            // walk is bounded by this component and does not run on into its siblings.
            c = static_cast<Component*>(c->GetIterateNextSkipChildren(this));
            continue;
        }
        c->m_cachedPathFromRoot = AsciiString();
        c = c->GetIterateNext(this);
    }
}

// An empty path finds nothing here, although ComponentSearchByPath answers the start component for
// a length of 0.
Component* Component::GetComponent(const AsciiString& path)
{
    if (path.IsEmpty())
        return nullptr;
    return ComponentSearchByPath(this, path._GetPtr(), path.GetLength());
}

Component* Component::FindChildComponent(const AsciiString& id) const
{
    return static_cast<Component*>(GetChild(id));
}

// Tries the base alone, then with 0, 1, 2 and so on appended. If "Button" and "Button0" are taken,
// the result is "Button1". Names are tested through GetComponent, so separators in the base are
// read as path steps.
AsciiString Component::GetUniqueName(const AsciiString& base)
{
    if (GetComponent(base) == nullptr)
        return base;
    for (unsigned int n = 0;; ++n)
    {
        AsciiString candidate = base;
        candidate.Append(n);
        if (GetComponent(candidate) == nullptr)
            return candidate;
    }
}

// Checks the direct children of start before going deeper, then searches each child's branch in
// full before the next one. If "X" exists as both A.M.X and B.X, the one under A wins when A comes
// first, although B.X is less deep. The start component itself is never matched.
Component* Component::ComponentSearchByIdRecursive(Component* start, const AsciiString& id)
{
    if (start == nullptr)
        return nullptr;
    if (Component* found = start->FindChildComponent(id))
        return found;
    for (Component* c = start->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (Component* found = ComponentSearchByIdRecursive(c, id))
            return found;
    }
    return nullptr;
}

Component* Component::ComponentSearchByPath(Component* start, const char* path, unsigned int length)
{
    if (length == 0)
        return start;
    Component* current = start;
    if (path[0] == '$')
    {
        // A path beginning with '$' must begin with the whole root id, compared without regard to
        // case; anything else finds nothing.
        if (length < c_screenRootIdLength || strncasecmp(path, c_screenRootId, c_screenRootIdLength) != 0)
            return nullptr;
        current = Lattice::GetSceneRoot();
        path += c_screenRootIdLength;
        length -= c_screenRootIdLength;
        // The bare root id answers the root itself. Otherwise the scan goes on from the root, and
        // the '.' that usually follows closes an empty step, which leaves it there.
        if (length == 0 || current == nullptr)
            return current;
    }

    // Step names and keys are runs of the text itself, so the scan copies nothing but the name of
    // the step it resolves.
    int type = Lattice::SearchType::SearchChildren;
    bool insideKey = false;
    bool afterKey = false;
    unsigned int nameStart = 0;
    unsigned int nameLength = 0;
    unsigned int keyStart = 0;
    // A step is resolved when the next separator or the end is reached. For "List[3].Icon", '['
    // resolves "List" as a child, ']' looks up the key "3" in it, '.' closes an empty step that
    // changes nothing, and the end resolves "Icon".
    for (unsigned int i = 0; i < length; ++i)
    {
        const char c = path[i];
        if (insideKey)
        {
            // Up to the closing bracket everything belongs to the key, so a key may contain '.',
            // ':', '@' or '^' without splitting the path.
            if (c == ']')
            {
                current = current->GetComponentByKey(AsciiString(path + keyStart, i - keyStart));
                insideKey = false;
                afterKey = true;
            }
        }
        else if (c == '.' || c == ':' || c == '@' || c == '^')
        {
            // The pending step is resolved with the type set by the separator before it, so type
            // may be replaced only after this call.
            current = ComponentSearchByPathStep(current, AsciiString(path + nameStart, nameLength), type);
            nameLength = 0;
            type = SearchTypeOfSeparator(c);
            afterKey = false;
        }
        else if (c == '[')
        {
            // In "a[1][2]" the second bracket follows a key directly. No name is pending, and the
            // second key is looked up in what the first one found.
            if (!afterKey)
                current = ComponentSearchByPathStep(current, AsciiString(path + nameStart, nameLength), type);
            nameLength = 0;
            keyStart = i + 1;
            insideKey = true;
            // The step after a key starts out as a child search, so the empty step that follows
            // does not climb because of an earlier '^' or ':'.
            type = Lattice::SearchType::SearchChildren;
        }
        else if (c == ']')
        {
            return nullptr;
        }
        else
        {
            // A name must be parted from a key by a separator: "a[1]b" is malformed and finds
            // nothing.
            if (afterKey)
                return nullptr;
            if (nameLength == 0)
                nameStart = i;
            ++nameLength;
        }
        // Checked after each character, so the key lookup above is never called on null and a
        // failed step ends the search at once.
        if (current == nullptr)
            return nullptr;
    }
    // An unterminated key is dropped: the pending step is then empty and answers the component
    // reached before its "[".
    return ComponentSearchByPathStep(current, AsciiString(path + nameStart, nameLength), type);
}

// Resolves one step in two stages: the type may first move the starting point, then the name is
// looked up from there. An empty name answers that starting point, so a trailing '^' means the
// parent and a trailing ':' the parent screen.
Component* Component::ComponentSearchByPathStep(Component* component, const AsciiString& name, int type)
{
    Component* root = Lattice::GetSceneRoot();
    Component* c = component;
    if (c && type == Lattice::SearchType::SearchAncestors)
    {
        // Climbing stops below the scene root: a component directly under it stays where it is.
        // Without a scene root the move goes on to the plain parent, which may be null.
        if (c->m_parent != root || root == nullptr)
            c = c->m_parent;
    }
    else if (c && type == Lattice::SearchType::SearchFromParentScreen)
    {
        c = c->GetParentScreen();
    }
    if (c == nullptr)
        return nullptr;
    if (name.IsEmpty())
        return c;
    static const AsciiString s_this("this");
    static const AsciiString s_parent("parent");
    static const AsciiString s_parentScreen("parentscreen");
    // The reserved words are tested before any id and after the move above. "^this" is thus the
    // parent, and a child whose id is "parent" cannot be reached by that name.
    if (name.EqualsI(s_this))
        return c;
    // Gives null directly under the scene root, so paths cannot reach the root by this word; they
    // have to use the root id.
    if (name.EqualsI(s_parent))
        return (c->m_parent == root && root != nullptr) ? nullptr : c->m_parent;
    if (name.EqualsI(s_parentScreen))
        return c->GetParentScreen();
    switch (type)
    {
    case Lattice::SearchType::SearchAncestors:
        // Starts with the component reached by the move above, so "^Panel" can match the direct
        // parent, and it ends before the scene root.
        for (Component* a = c; a && (a != root || root == nullptr); a = a->m_parent)
        {
            if (a->GetId().EqualsI(name))
                return a;
        }
        return nullptr;
    case Lattice::SearchType::SearchDescendants:
        return ComponentSearchByIdRecursive(c, name);
    default:
        return c->FindChildComponent(name);
    }
}

// --- Events --------------------------------------------------------------------------------------

void Component::RegisterEvents()
{
    // In this order scripts and listings see them; the key-pressed event stays out of the map.
    static const UIEventName s_names[] = {
        "OnPropertyChangedEvent",
        "OnAnimationFinishedEvent",
        "OnFinishedLoadingEvent",
        "OnBeforeResetEvent",
        "OnResetEvent",
        "OnTouchDownEvent",
        "OnTouchDownObscuredEvent",
        "OnTouchDownOutsideEvent",
        "OnTouchUpEvent",
        "OnTouchUpHeldOutsideEvent",
        "OnTouchMovedEvent",
        "OnTouchMovedOutsideEvent",
        "OnFocusLostEvent",
        "OnFocusGainedEvent",
        "OnFirstUpdate",
        "OnEnabledFirstUpdate",
        "OnMultiTouchDownEvent",
        "OnMultiTouchMovedEvent",
        "OnMultiTouchUpEvent",
    };
    UIEventBase* const events[] = {
        &m_onPropertyChangedEvent,
        &m_onAnimationFinishedEvent,
        &m_onFinishedLoadingEvent,
        &m_onBeforeResetEvent,
        &m_onResetEvent,
        &m_onTouchDownEvent,
        &m_onTouchDownObscuredEvent,
        &m_onTouchDownOutsideEvent,
        &m_onTouchUpEvent,
        &m_onTouchUpHeldOutsideEvent,
        &m_onTouchMovedEvent,
        &m_onTouchMovedOutsideEvent,
        &m_onFocusLostEvent,
        &m_onFocusGainedEvent,
        &m_onFirstUpdateEvent,
        &m_onEnabledFirstUpdateEvent,
        &m_onMultiTouchDownEvent,
        &m_onMultiTouchMovedEvent,
        &m_onMultiTouchUpEvent,
    };
    // Names and events are paired by position. This catches a missing entry but not two swapped
    // ones, so add to both lists at the same place.
    static_assert(sizeof(s_names) / sizeof(s_names[0]) == sizeof(events) / sizeof(events[0]));
    // Room for the events derived types add, so most components allocate the map once.
    m_events.reserve(22);
    for (size_t i = 0; i < sizeof(events) / sizeof(events[0]); ++i)
        m_events.Append(s_names[i], events[i]);
}

// The map stores the bare pointer, so the event must live as long as its entry. A name that is
// already present keeps its place in the order and gets the new event; the old one is not deleted
// here.
void Component::AddEvent(const UIEventName& name, UIEventBase* event)
{
    if (event == nullptr)
        return;
    event->SetParent(this);
    const auto it = m_events.Find(name);
    if (it != m_events.end())
        it->second = event;
    else
        m_events.Append(name, event);
}

UIEventBase* Component::GetEvent(const AsciiString& name) const
{
    // Compared as text, so asking for a name does not intern it.
    for (const auto& entry : m_events)
    {
        if (entry.first.EqualsI(name))
            return entry.second;
    }
    return nullptr;
}

// Copies only script commands, not listeners added in code. Events without commands are skipped,
// so no empty scripts are created in the target, and so are names the target lacks, which can
// happen when it is of another type. Commands are appended, so a second call would add them twice.
void Component::CloneEvents(Component& target) const
{
    for (const auto& entry : m_events)
    {
        const Lattice::CRUDScript* script = entry.second->GetScript();
        if (script == nullptr || script->NumCommands() == 0)
            continue;
        const auto it = target.m_events.Find(entry.first);
        if (it == target.m_events.end())
            continue;
        Lattice::CRUDScript* copy = it->second->GetOrCreateScript();
        for (unsigned int i = 0; i < script->NumCommands(); ++i)
            copy->AddCommand((*script)[i]);
    }
}

// Callers share one handle: the first creates it, and later ones get the same while anybody still
// holds it. The component keeps only a weak link, so the handle goes with its last holder.
SmartPtr<Lattice::Internal::ComponentEventSuspension> Component::SuspendEvents()
{
    SmartPtr<Lattice::Internal::ComponentEventSuspension> handle = m_eventSuspension.Lock();
    if (!handle)
    {
        handle = SmartPtr<Lattice::Internal::ComponentEventSuspension>(
            new Lattice::Internal::ComponentEventSuspension());
        m_eventSuspension = handle;
    }
    return handle;
}

void Component::OnBeforeReset()
{
    // The flag only satisfies the event's signature; what listeners put in it is dropped. The
    // touch and key handlers below pass on the caller's flag instead.
    bool handled = false;
    m_onBeforeResetEvent.Raise(this, handled);
}

void Component::OnReset()
{
    bool handled = false;
    m_onResetEvent.Raise(this, handled);
}

void Component::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    m_onTouchDownEvent.Raise(this, point, handled);
}

void Component::OnTouchDownObscured(const _Vector2<float>& point, bool& handled)
{
    m_onTouchDownObscuredEvent.Raise(this, point, handled);
}

void Component::OnTouchDownOutside(const _Vector2<float>& point, bool& handled)
{
    m_onTouchDownOutsideEvent.Raise(this, point, handled);
}

void Component::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    m_onTouchUpEvent.Raise(this, point, handled);
}

void Component::OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled)
{
    m_onTouchUpHeldOutsideEvent.Raise(this, point, handled);
}

void Component::OnTouchMoved(const _Vector2<float>& point, bool& handled)
{
    m_onTouchMovedEvent.Raise(this, point, handled);
}

void Component::OnTouchMovedOutside(const _Vector2<float>& point, bool& handled)
{
    m_onTouchMovedOutsideEvent.Raise(this, point, handled);
}

void Component::OnKeyPressed(unsigned int key, bool& handled)
{
    m_keyPressedEvent.Raise(this, key, handled);
}

// The pending flag is cleared before the hook and the event run, so a request made from inside
// them is not wiped out afterwards. The hook of the type runs before outside listeners.
void Component::InvokeFirstUpdate()
{
    m_firstUpdatePending = 0;
    FirstUpdate();
    m_onFirstUpdateEvent.Raise(this);
}

void Component::InvokeEnabledFirstUpdate()
{
    m_enabledFirstUpdatePending = 0;
    // Transform and clipping are marked as changed, both its own and the parent's, before the hook
    // runs, so that the next update works them out anew and does not rely on values from before it
    // was enabled.
    m_transformChangeTag = 1;
    m_parentTransformChangeTag = 1;
    m_clippingChangeTag = 1;
    m_parentClippingChangeTag = 1;
    InvalidateLayout();
    EnabledFirstUpdate();
    m_onEnabledFirstUpdateEvent.Raise(this);
}

void Component::NotifyFocusGained()
{
    // Set before the event is raised, so a listener that asks about focus already sees the new
    // state. NotifyFocusLost keeps the same order.
    m_bHasFocus = 1;
    bool handled = false;
    m_onFocusGainedEvent.Raise(this, handled);
}

void Component::NotifyFocusLost()
{
    m_bHasFocus = 0;
    bool handled = false;
    m_onFocusLostEvent.Raise(this, handled);
}

// --- Cloning and conversion ----------------------------------------------------------------------

GameCore::GameCoreEntity* Component::Clone() const
{
    GameCore::GameCoreEntity* entity = GameCoreEntity::Clone();
    Component* clone = TryCast<Component>(entity);
    if (clone == nullptr)
    {
        // The base has already created an entity, so one of the wrong type is destroyed and not
        // leaked.
        GameCore::DestroyEntity(entity);
        return nullptr;
    }
    clone->m_definition = m_definition;
    CloneLoadedDataInto(*clone);
    CloneEvents(*clone);
    // The states are shared; the clone starts in none of them.
    clone->m_states = m_states;
    CloneAnimations(*clone);
    // Cloned entries carry no links: the clone's aliases point into its own cloned children and
    // keep the cloned values.
    clone->WireUpAliases(false);
    clone->m_bFirePropertyChangedEvent = 1;
    return clone;
}

// Builds a component of the new type, moves the old one's content and children into it and puts it
// in the old one's place. The old component is only marked for deletion, so pointers to it must
// not be kept. The result is null without a manager or when creation fails, and up to that point
// the old component has only been read.
Component* Component::ReplaceWithType(Component* component, const UIComponentTypeInfo& type)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return nullptr;
    // Lifts the restriction for the length of this call, so that the detaching and attaching below
    // are not refused when the conversion is asked for during a restricted pass.
    Lattice::ScopedRestrictedModification unrestricted(false);

    // Read before anything changes; the old component's own delete flag is overwritten further
    // down.
    const bool canDelete = component->GetCanDelete();
    const bool canRename = component->GetCanRename();
    const bool finishedLoading = component->GetFinishedLoading();
    const AsciiString id = component->GetId();
    Component* parent = component->GetParent();
    // The index in the parent's full child list: the old component stays there, marked, until the
    // delete queue takes it, so the new one inserted at this index lands just before it.
    unsigned int index = 0;
    if (parent)
    {
        const std::vector<GameCoreEntity*>& siblings = parent->GetChildren();
        index = static_cast<unsigned int>(std::find(siblings.begin(), siblings.end(), component) -
                                          siblings.begin());
    }

    Component* converted = manager->CreateComponentOfType(nullptr, type, id);
    if (converted == nullptr)
        return nullptr;
    converted->SetCanDelete(canDelete);
    converted->SetCanRename(canRename);
    // The loaded data goes along under the new type's name, so that what is saved from it is the
    // component as it now is; so do the animations, which a screen file gave the old one.
    component->CloneLoadedData(*converted);
    if (ComponentInstantiationDefinition* data = converted->GetLoadedData())
    {
        if (const auto rename = GetUILoadingHooks().SetDefinitionTypeName)
            rename(*data, type.GetName().GetValue());
    }
    // Properties, animations and event scripts are copied while the old component is still
    // complete, before its children leave it.
    converted->GetPropertyMap().CloneProperties(component->GetPropertyMap());
    component->CloneAnimations(*converted);
    component->CloneEvents(*converted);

    // Collected first: each move changes the child list being walked.
    std::vector<Component*> children;
    for (Component* c = component->GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    for (Component* c : children)
    {
        c->DetachFromParent(GameCore::HierarchyChangeReason::Insert);
        // Children are appended in the order they were collected, so they keep their order among
        // themselves.
        converted->AddChild(c, GameCore::HierarchyChangeReason::Insert);
    }

    // Opens the old component for deletion whatever its flag was; the new one already carries the
    // original value.
    component->SetCanDelete(true);
    manager->MarkComponentForDelete(component);
    // Without a parent there is no place to take, and the new component is returned unattached.
    if (parent)
        parent->InsertChildAt(converted, static_cast<int>(index));
    // Left to the end, so the new component finishes loading with its children and its parent, if
    // any, in place, and takes its inherited flags from that parent. It is done only if the old
    // one had finished too.
    if (finishedLoading)
        converted->FinishLoading(true);
    return converted;
}

// The template is instantiated here for these two target types, so its definition must be visible
// at this point.
template Component* Component::ConvertComponentToType<Component>(Component*);
template ComponentScreen* Component::ConvertComponentToType<ComponentScreen>(Component*);
} // namespace Plinth
