/*
 * Implements the entity tree: attaching, ordering, detaching, looking up, loading, cloning and
 * marking entities for deletion, plus the weak references that point at them. A parent keeps its
 * children in a vector and in a raw linked list of the same order, while a second, valid list
 * leaves out children marked for deletion. Attaching and detaching change the vector and raw list
 * first and then call ChildAdded or ChildRemoved, which bring the valid list, its count and the
 * optional id index into line. Enabled state flows down from parent to child, and descendant type
 * flags flow up.
 */
#include "engine/ui/core/game_core_entity.h"

#include "engine/core/string_format.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/scene_root.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace Plinth
{
namespace UIPropertyDetail
{
UIPropertyMap& PropertyMapOf(GameCore::GameCoreEntity& entity)
{
    return entity.GetPropertyMap();
}
} // namespace UIPropertyDetail

void UIPropertyMap::FireValueChangedEvent(UIPropertyMapEntryGeneric& entry)
{
    // A map without an owner drops the notification.
    if (m_owner)
        m_owner->OnPropertyChanged(&entry);
}

namespace GameCore
{
namespace
{
using namespace PropertyAnnotations;

// One declaration serves the enabled property of all entities. It holds pointers to the three
// annotations, so they are function statics too: built before it and destroyed after it.
const UIPropertyDeclarationHeader<bool>& EnabledDeclaration()
{
    static const Category s_category("Entity");
    static const Description s_description(
        "The Enabled property.\nAn entity is enabled if it, and all its ancestors are also enabled.");
    static const BackgroundColour s_colour(WebColour::ToARGB(WebColour::Teal));
    static const UIPropertyDeclarationHeader<bool> s_declaration("enabled", true, &s_category, &s_description,
                                                                 &s_colour);
    return s_declaration;
}

// From a child that may have been marked during a visit, the first unmarked raw sibling on.
GameCoreEntity* FirstUnmarkedFrom(GameCoreEntity* e)
{
    while (e && e->IsMarkedForDeletion())
        e = e->GetNextSiblingInternal();
    return e;
}
} // namespace

// The valid children by the hash of their ids, each bucket in sibling order. EqualsI holds only
// between ids of one hash, so a bucket holds every child a lookup could match. Anything but an
// addition at the end marks it stale, and the next lookup builds it again.
struct GameCoreEntity::ChildLookupIndex
{
    std::unordered_map<unsigned int, std::vector<GameCoreEntity*>> byHash;
    bool stale = true;
};

UIComponentTypeInfo GameCoreEntity::TypeInfo("GameCoreEntity", GenerateCustomTypeId(), 1, &GameCoreEntity::GetContracts,
                                             nullptr, new Entities::EntityBuilder<GameCoreEntity>("GameCoreEntity"));

void GameCoreEntity::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.provided.insert(UIComponentTypeInfo::ContractName("Entity"));
    sets.children.insert(UIComponentTypeInfo::ContractName("Entity"));
}

GameCoreEntity::ChildIterator& GameCoreEntity::ChildIterator::operator++()
{
    // Stepping past the last child leaves the entity null, while the index still goes up on a
    // further step.
    entity = entity ? entity->GetNextSibling() : nullptr;
    ++index;
    return *this;
}

GameCoreEntity::GameCoreEntity() : m_typeInfo(&TypeInfo)
{
    // The base type is recorded here by the initialiser; m_typeInfo is what cloning and the
    // descendant flags read, so it decides which builder makes a copy.
    m_iteration.owner = this;
    m_propertyMap.Init(this, Internal::GetCurrentPropertyMapPrototype());
    m_enabled.Init(this, EnabledDeclaration());
    EntityHeader* header = m_editorHeader.Get();
    header->m_headerColour = Colour(0xFF2D562Cu).GetDarker().PlatformColour();
    header->m_secondHeaderColour = Colour(0xFF68AF66u).GetDarker().PlatformColour();
    header->m_flagAfterUnsaved = 1;
}

GameCoreEntity::~GameCoreEntity()
{
    // Marked before the weak references are told, so that code reacting to the notice already sees
    // an entity on its way out.
    m_markedForDeletion = 1;
    // Runs while the members are still alive, because the references receive a pointer to this
    // entity.
    DeletingNotifyWeakRefs();
    m_scriptHandles[0].Clear();
    m_scriptHandles[1].Clear();
    m_graveyard.Detach();
    m_secondWeakRef.Detach();
    if (m_exclusiveSlot)
        m_exclusiveSlot->UnBind();
    // The member entries die with their members; the map must not reach them afterwards.
    m_propertyMap.Clear();
}

void GameCoreEntity::SetId(const AsciiString& id)
{
    // An entity whose m_canRename is not 1 keeps its id without a report to the caller, so read
    // the id back after calling this.
    if (m_id.Equals(id) || m_canRename != 1)
        return;
    // Copied before the assignment because OnIdChanged is given the former id.
    const AsciiString old = m_id.GetValue();
    m_id = id;
    // The parent's index files children by the hash of their id, so a rename would leave this one
    // in the wrong bucket.
    if (m_parent != nullptr && m_parent->m_childIndex)
        m_parent->m_childIndex->stale = true;
    if (!IsMarkedForDeletion())
    {
        CachedPathFromRootDirty();
        OnIdChanged(old);
    }
}

bool GameCoreEntity::IsEnabled() const
{
    // m_cachedParentEnabled already holds the parent's own combined answer, so one level covers
    // the whole ancestor chain without a walk. This relies on changes being pushed down through
    // UpdateCachedParentEnabled.
    return m_cachedParentEnabled == 1 && m_enabled.GetValue();
}

void GameCoreEntity::OnFinishedLoading()
{
    // The inherited state is refreshed before it is passed on, since the children read it through
    // this entity's IsEnabled.
    UpdateCachedParentEnabled();
    PropagateEnabledChangeToChildren();
}

void GameCoreEntity::ClearChildrenLoadedUpwards(GameCoreEntity* from)
{
    // Climbs while ancestors claim that their children are loaded and withdraws that claim. It
    // stops at an ancestor whose flag is already clear, and after clearing one that is not loaded
    // itself.
    for (GameCoreEntity* e = from; e && e->m_childrenLoaded == 1; e = e->m_parent)
    {
        e->m_childrenLoaded = 0;
        if (e->m_loaded != 1)
            break;
    }
}

// Reacts to a changed property. A change of enabled is passed to the children whether or not this
// entity is loaded; recording modifiers waits until it is loaded.
void GameCoreEntity::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    // The editor's property hook is inert in this program.
    const bool isEnabled = entry == m_enabled.GetEntry();
    if (isEnabled)
    {
        SetEditorHeaderDirty();
        PropagateEnabledChangeToChildren();
    }
    if (m_loaded == 1)
    {
        // The parent test keeps out entries that belong to another map, such as a copy. The entry
        // arrives as const, so the pointer to store is fetched again from the map by name.
        if (entry && entry->HasActiveModifier() && entry->GetParent() == &m_propertyMap)
        {
            UIPropertyMapEntryGeneric* stored = m_propertyMap.GetPropertyInternal(entry->GetName());
            m_activeModifiers[entry->GetName()] = stored;
        }
    }
    else if (isEnabled && IsEnabled())
    {
        // An entity enabled before it was loaded still needs loading, so its ancestors may no
        // longer count their children as loaded.
        ClearChildrenLoadedUpwards(m_parent);
    }
}

bool GameCoreEntity::IsAttachedToRoot() const
{
    // The root itself counts as attached, as does an entity of a type derived from it.
    if (GetInheritsFrom(SceneRoot::TypeInfo))
        return true;
    return m_parent ? m_parent->IsAttachedToRoot() : false;
}

// Links the child into the raw list in front of the given sibling, or at the end when that is
// null. It touches neither m_children nor the valid list; callers must insert at the same place in
// m_children, because the searches for the first and last valid child start from the vector and
// continue along these links.
void GameCoreEntity::LinkRawBefore(GameCoreEntity* child, GameCoreEntity* before)
{
    child->m_listOwner = this;
    if (before == nullptr)
    {
        child->m_rawPrevious = m_rawLastChild;
        child->m_rawNext = nullptr;
        if (m_rawLastChild)
            m_rawLastChild->m_rawNext = child;
        else
            m_rawFirstChild = child;
        m_rawLastChild = child;
        return;
    }
    child->m_rawNext = before;
    child->m_rawPrevious = before->m_rawPrevious;
    if (before->m_rawPrevious)
        before->m_rawPrevious->m_rawNext = child;
    else
        m_rawFirstChild = child;
    before->m_rawPrevious = child;
}

void GameCoreEntity::UnlinkRaw(GameCoreEntity* child)
{
    if (child->m_rawPrevious)
        child->m_rawPrevious->m_rawNext = child->m_rawNext;
    else if (m_rawFirstChild == child)
        m_rawFirstChild = child->m_rawNext;
    if (child->m_rawNext)
        child->m_rawNext->m_rawPrevious = child->m_rawPrevious;
    else if (m_rawLastChild == child)
        m_rawLastChild = child->m_rawPrevious;
    // Cleared so that a later walk from the detached child cannot wander into its former siblings.
    child->m_rawPrevious = nullptr;
    child->m_rawNext = nullptr;
    child->m_listOwner = nullptr;
}

void GameCoreEntity::AddChild(GameCoreEntity* child, int reason)
{
    if (child == nullptr || child->IsMarkedForDeletion() || !child->IsValidParent(this))
        return;
    // Comes before the linking: it takes the child from its old parent and gives it an id that is
    // free here. That parent may be this same entity, in which case the child moves to the end.
    PrepareToAttachChild(child, reason);
    child->m_parent = this;
    LinkRawBefore(child, nullptr);
    m_children.push_back(child);
    // Needs the child to be in both m_children and the raw list already, because it searches them
    // for the first and last valid child.
    ChildAdded(child);
    SetEditorHeaderDirty();
    // Sent last, so handlers find the child fully linked.
    InvokeChildAddedEvent(child, reason);
}

// Returns the position used, or 0xFFFFFFFF when the child is refused. The index counts raw
// children, including those marked for deletion.
unsigned int GameCoreEntity::InsertChildAt(GameCoreEntity* child, unsigned int index)
{
    if (child == nullptr || child->IsMarkedForDeletion() || !child->IsValidParent(this))
        return 0xFFFFFFFFu;
    PrepareToAttachChild(child, HierarchyChangeReason::Insert);
    // Clamped after the detach, which may have shortened this very list. With children A, B and C,
    // inserting A at 3 first leaves B and C, so 3 becomes 2 and A lands at the end.
    if (index > m_children.size())
        index = static_cast<unsigned int>(m_children.size());
    child->m_parent = this;
    GameCoreEntity* before = m_rawFirstChild;
    for (unsigned int i = 0; i < index && before; ++i)
        before = before->m_rawNext;
    LinkRawBefore(child, before);
    m_children.insert(m_children.begin() + index, child);
    ChildAdded(child);
    InvokeChildAddedEvent(child, HierarchyChangeReason::Insert);
    return index;
}

// Reorders a child without detaching it, so no added or removed events are sent and its id stays.
// The index 0xFFFFFFFF means the end.
void GameCoreEntity::MoveChildTo(GameCoreEntity* child, unsigned int index)
{
    if (child == nullptr || child->IsMarkedForDeletion() || child->m_parent != this)
        return;
    const unsigned int n = m_iteration.validCount;
    if (index > n && index != 0xFFFFFFFFu)
        return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end() || static_cast<unsigned int>(it - m_children.begin()) == index)
        return;
    m_children.erase(it);
    UnlinkRaw(child);
    // The child is already out of the vector here. With four children, moving one to 3 leaves
    // three behind, so position 3 is the end and the child is appended.
    if (index == 0xFFFFFFFFu || index == n - 1 || index >= m_children.size())
    {
        m_children.push_back(child);
        LinkRawBefore(child, nullptr);
    }
    else
    {
        GameCoreEntity* before = m_rawFirstChild;
        for (unsigned int i = 0; i < index && before; ++i)
            before = before->m_rawNext;
        m_children.insert(m_children.begin() + index, child);
        LinkRawBefore(child, before);
    }
    // The removal closes the gap between the old valid neighbours, then the addition joins the
    // child to its new ones. Together they leave validCount as it was.
    ChildRemoved(child);
    ChildAdded(child);
}

void GameCoreEntity::DetachFromParent(int reason)
{
    GameCoreEntity* parent = m_parent;
    if (parent == nullptr)
        return;
    // Sent while the child is still linked and m_parent is still set, so handlers can look at the
    // old surroundings.
    parent->InvokeChildRemovedEvent(this, reason);
    auto it = std::find(parent->m_children.begin(), parent->m_children.end(), this);
    if (it != parent->m_children.end())
        parent->m_children.erase(it);
    parent->SetEditorHeaderDirty();
    m_parent = nullptr;
    // Must come before ChildRemoved, whose search for a new first or last valid child would
    // otherwise find this one again.
    if (m_listOwner)
        m_listOwner->UnlinkRaw(this);
    SetEditorHeaderDirty();
    // A marked parent has already reset its count and its first and last children, so just the
    // links between siblings need mending.
    if (parent->IsMarkedForDeletion())
        RemoveSelfFromValidList();
    else
        parent->ChildRemoved(this);
    // From here on the entity has no parent, and the orphan registry is told about it. The same
    // step runs when it is about to join a new parent.
    Internal::RegisterOrphan(this);
    CachedPathFromRootDirty();
}

void GameCoreEntity::ClearChildren()
{
    // Collected first, because destroying a child can change the sibling links that the walk
    // follows.
    std::vector<GameCoreEntity*> children;
    for (GameCoreEntity* c = GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    for (GameCoreEntity* c : children)
        DestroyEntity(c);
    SetEditorHeaderDirty();
}

void GameCoreEntity::PrepareToAttachChild(GameCoreEntity* child, int reason)
{
    // A reason of 0 is passed on as Insert, so the removal events do not carry a zero reason.
    child->DetachFromParent(reason == 0 ? HierarchyChangeReason::Insert : reason);
    // An entity without an id is named after its type. As the child is detached by now, its own id
    // does not count as taken when it rejoins the same parent.
    const AsciiString name = child->GetId().IsEmpty() ? child->GetType() : child->GetId();
    child->SetId(GenerateUnusedChildId(name));
    child->CachedPathFromRootDirty();
    SetEditorHeaderDirty();
}

// Returns the name itself if no child has it, otherwise the name with the lowest free number. A
// numeric ending is replaced, not extended: if "slot_3" is taken, the base is "slot" and the
// search tries "slot_1", then "slot_2". An ending that is not a number stays, so "slot_b" leads to
// "slot_b_1".
AsciiString GameCoreEntity::GenerateUnusedChildId(const AsciiString& name) const
{
    if (GetChild(name) == nullptr)
        return name;
    AsciiString base = name;
    const int underscore = name.LastIndexOf('_');
    // A name that ends in the underscore has no digits to strip and is kept whole as the base.
    if (underscore >= 0 && static_cast<unsigned int>(underscore) + 1 < name.GetLength())
    {
        const char* digits = name._GetPtr() + underscore + 1;
        bool allDigits = true;
        for (const char* p = digits; *p; ++p)
        {
            if (*p < '0' || *p > '9')
            {
                allDigits = false;
                break;
            }
        }
        if (allDigits)
            base = AsciiString(name._GetPtr(), static_cast<unsigned int>(underscore));
    }
    AsciiString candidate;
    for (int i = 1; i < 999999; ++i)
    {
        candidate = AsciiString();
        StringFormat(candidate, "{0}_{1}", base, i);
        if (GetChild(candidate) == nullptr)
            break;
    }
    return candidate;
}

// Returns whether the index was on before, so a caller can switch it on for a batch of lookups and
// then restore the earlier state. A new index starts stale and is filled by the first lookup.
bool GameCoreEntity::SetChildLookupIndexed(bool on)
{
    const bool was = m_childIndex != nullptr;
    if (on && !was)
        m_childIndex = std::make_unique<ChildLookupIndex>();
    else if (!on)
        m_childIndex.reset();
    return was;
}

GameCoreEntity::ChildLookupIndex* GameCoreEntity::ChildIndex() const
{
    ChildLookupIndex* index = m_childIndex.get();
    if (index != nullptr && index->stale)
    {
        index->byHash.clear();
        // Walking in sibling order gives each bucket that order too, which GetChild relies on when
        // several ids match.
        for (GameCoreEntity* c = GetFirstChild(); c; c = c->GetNextSibling())
            index->byHash[c->m_id.GetValue().Hash()].push_back(c);
        index->stale = false;
    }
    return index;
}

// Finds a valid child by id, through the index if it is switched on and by a plain walk if not.
// Both ways return the first match in sibling order.
GameCoreEntity* GameCoreEntity::GetChild(const AsciiString& id) const
{
    if (ChildLookupIndex* index = ChildIndex())
    {
        const auto bucket = index->byHash.find(id.Hash());
        if (bucket == index->byHash.end())
            return nullptr;
        for (GameCoreEntity* c : bucket->second)
        {
            // Different ids can share a hash, so the bucket only narrows the candidates and the id
            // is still compared.
            if (c->m_id.EqualsI(id))
                return c;
        }
        return nullptr;
    }
    for (GameCoreEntity* c = GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (c->m_id.EqualsI(id))
            return c;
    }
    return nullptr;
}

GameCoreEntity* GameCoreEntity::GetNextSibling() const
{
    if (!IsMarkedForDeletion())
        return m_iteration.nextValid;
    // Marking clears the valid links but keeps the raw ones. A loop standing on B in A, B, C can
    // therefore still reach C after B is marked.
    return FirstUnmarkedFrom(m_rawNext);
}

GameCoreEntity* GameCoreEntity::GetPreviousSibling() const
{
    if (!IsMarkedForDeletion())
        return m_iteration.previousValid;
    GameCoreEntity* e = m_rawPrevious;
    while (e && e->IsMarkedForDeletion())
        e = e->m_rawPrevious;
    return e;
}

GameCoreEntity* GameCoreEntity::FindFirstValidChild(const GameCoreEntity* entity)
{
    if (entity->m_children.empty())
        return nullptr;
    return FirstUnmarkedFrom(entity->m_children.front());
}

GameCoreEntity* GameCoreEntity::FindLastValidChild(const GameCoreEntity* entity)
{
    if (entity->m_children.empty())
        return nullptr;
    // Starts from the vector's last element and walks back along the raw links, which works
    // because both hold the same order.
    GameCoreEntity* e = entity->m_children.back();
    while (e && e->IsMarkedForDeletion())
        e = e->m_rawPrevious;
    return e;
}

void GameCoreEntity::ChildAdded(GameCoreEntity* child)
{
    ++m_iteration.validCount;
    // With no valid child so far, the new one is both first and last and needs no search.
    // Otherwise the position is unknown, so both ends are searched again.
    m_iteration.firstValid = m_iteration.firstValid ? FindFirstValidChild(this) : child;
    m_iteration.lastValid = m_iteration.lastValid ? FindLastValidChild(this) : child;
    // The valid neighbours are found by skipping marked entities on the raw list, so the child
    // must be raw-linked by now.
    child->SetNextValidSibling(FirstUnmarkedFrom(child->m_rawNext));
    GameCoreEntity* previous = child->m_rawPrevious;
    while (previous && previous->IsMarkedForDeletion())
        previous = previous->m_rawPrevious;
    child->SetPreviousValidSibling(previous);
    if (m_childIndex && !m_childIndex->stale)
    {
        // A child at the end can go at the back of its bucket without disturbing sibling order.
        // Elsewhere its place in the bucket is unknown, so the index is rebuilt at the next
        // lookup.
        if (m_iteration.lastValid == child)
            m_childIndex->byHash[child->m_id.GetValue().Hash()].push_back(child);
        else
            m_childIndex->stale = true;
    }
}

void GameCoreEntity::ChildRemoved(GameCoreEntity* child)
{
    if (m_childIndex)
        m_childIndex->stale = true;
    // A marked child was already subtracted in OnChildMarkedForDelete, and counting it again would
    // make the total too low.
    if (!child->IsMarkedForDeletion() && m_iteration.validCount > 0)
        --m_iteration.validCount;
    if (m_iteration.lastValid == child)
        m_iteration.lastValid = FindLastValidChild(this);
    if (m_iteration.firstValid == child)
        m_iteration.firstValid = FindFirstValidChild(this);
    child->RemoveSelfFromValidList();
}

// Sets both directions of a valid link: this entity points at the sibling, and the sibling points
// back through SetPreviousValidSibling. The two methods call each other, and the early return ends
// the exchange once both sides agree.
void GameCoreEntity::SetNextValidSibling(GameCoreEntity* sibling)
{
    GameCoreEntity* old = m_iteration.nextValid;
    if (old == sibling)
        return;
    // Cleared before calling the old neighbour, so that its matching call back finds nothing left
    // to undo.
    m_iteration.nextValid = nullptr;
    // The old neighbour is released only if it still points here; by now it may belong to another
    // pair.
    if (old && old->m_iteration.previousValid == this)
        old->SetPreviousValidSibling(nullptr);
    m_iteration.nextValid = sibling;
    if (sibling)
        sibling->SetPreviousValidSibling(this);
}

void GameCoreEntity::SetPreviousValidSibling(GameCoreEntity* sibling)
{
    GameCoreEntity* old = m_iteration.previousValid;
    if (old == sibling)
        return;
    m_iteration.previousValid = nullptr;
    if (old && old->m_iteration.nextValid == this)
        old->SetNextValidSibling(nullptr);
    m_iteration.previousValid = sibling;
    if (sibling)
        sibling->SetNextValidSibling(this);
}

void GameCoreEntity::RemoveSelfFromValidList()
{
    // Read into locals because joining the neighbours clears this entity's own links. For A, B, C,
    // removing B makes C point back at A, and that call makes A point on to C.
    GameCoreEntity* next = m_iteration.nextValid;
    GameCoreEntity* previous = m_iteration.previousValid;
    if (next)
        next->SetPreviousValidSibling(previous);
    else if (previous)
        previous->SetNextValidSibling(nullptr);
    m_iteration.nextValid = nullptr;
    m_iteration.previousValid = nullptr;
}

void GameCoreEntity::SetMarkedForDeletionInternal()
{
    if (m_markedForDeletion == 1)
        return;
    // Set before the parent is told, because the parent's search for a new first or last child
    // skips entities by this flag.
    m_markedForDeletion = 1;
    // With these reset, a walk over the tree no longer enters the children, although they stay in
    // m_children and the raw list.
    m_iteration.validCount = 0;
    m_iteration.firstValid = nullptr;
    m_iteration.lastValid = nullptr;
    RemoveSelfFromValidList();
    if (m_parent && !m_parent->IsMarkedForDeletion())
        m_parent->OnChildMarkedForDelete(this);
}

void GameCoreEntity::OnChildMarkedForDelete(GameCoreEntity* child)
{
    if (m_childIndex)
        m_childIndex->stale = true;
    // Nothing is counted, so there is nothing to subtract; the unsigned count must not wrap below
    // zero.
    if (m_iteration.validCount == 0)
        return;
    --m_iteration.validCount;
    if (m_iteration.lastValid == child)
        m_iteration.lastValid = FindLastValidChild(this);
    if (m_iteration.firstValid == child)
        m_iteration.firstValid = FindFirstValidChild(this);
}

// Gives the next entity of a walk that visits parents before children. If the root holds A and B,
// and A holds A1, the order from the root is A, A1, B, then null.
GameCoreEntity* GameCoreEntity::GetIterateNext(const GameCoreEntity* root) const
{
    if (m_iteration.validCount != 0 && m_iteration.firstValid)
        return m_iteration.firstValid;
    return GetIterateNextSkipChildren(root);
}

GameCoreEntity* GameCoreEntity::GetIterateNextSkipChildren(const GameCoreEntity* root) const
{
    // Keeps the walk inside the root: a root without children ends at once instead of moving on to
    // its siblings.
    if (this == root)
        return nullptr;
    GameCoreEntity* next = GetNextSibling();
    const GameCoreEntity* e = this;
    while (next == nullptr)
    {
        // No sibling is left, so climb until an ancestor has one. Reaching the root means the
        // whole subtree has been visited.
        e = e->m_parent;
        if (e == nullptr || e == root)
            return nullptr;
        next = e->GetNextSibling();
    }
    return next;
}

void GameCoreEntity::InvokeChildAddedEvent(GameCoreEntity* child, int reason)
{
    // Comes before the events, so handlers already see the enabled state inherited from the new
    // parent.
    child->UpdateCachedParentEnabled();
    HierarchyChangeEventArgs childArgs{child, reason};
    OnChildAdded(childArgs);
    HierarchyChangeEventArgs parentArgs{this, reason};
    child->OnAddedToParent(parentArgs);
    // A child that is not yet loaded makes the claim that everything below is loaded untrue, here
    // and further up.
    if (child->m_loaded != 1 && m_loaded == 1 && m_childrenLoaded == 1)
        ClearChildrenLoadedUpwards(this);
    // Adding a child can only add bits, so merging them in is enough here and the other children
    // need not be read. The ancestors are updated only when something new appeared.
    const unsigned int flags =
        child->m_descendantTypeFlags | child->m_typeInfo->GetInheritanceBitfield() | m_descendantTypeFlags;
    if (flags != m_descendantTypeFlags)
    {
        m_descendantTypeFlags = flags;
        if (m_parent)
            m_parent->OnDescendantFlagsChanged();
    }
}

void GameCoreEntity::InvokeChildRemovedEvent(GameCoreEntity* child, int reason)
{
    HierarchyChangeEventArgs childArgs{child, reason};
    OnChildRemoved(childArgs);
    HierarchyChangeEventArgs parentArgs{this, reason};
    child->InvokeRemovedFromParentEventRecursive(parentArgs);
    const unsigned int f = child->m_descendantTypeFlags | child->m_typeInfo->GetInheritanceBitfield();
    if ((m_descendantTypeFlags & f) != f)
        OnDescendantFlagsChanged();
}

void GameCoreEntity::InvokeRemovedFromParentEventRecursive(HierarchyChangeEventArgs& args)
{
    // Descendants are told before the entity itself, with the same arguments: they name the parent
    // the whole subtree is leaving, not their direct parent. The next sibling is read after the
    // call, since a handler may mark the child.
    for (GameCoreEntity* c = GetFirstChild(); c;)
    {
        c->InvokeRemovedFromParentEventRecursive(args);
        c = c->IsMarkedForDeletion() ? FirstUnmarkedFrom(c->m_rawNext) : c->GetNextSibling();
    }
    OnRemovedFromParent(args);
}

void GameCoreEntity::OnDescendantFlagsChanged()
{
    // Works the flags out afresh from the children, so bits can also disappear. An unchanged
    // result ends the climb, because the ancestors build on this value and would not change
    // either.
    for (GameCoreEntity* e = this; e; e = e->m_parent)
    {
        unsigned int flags = 0;
        for (GameCoreEntity* c = e->GetFirstChild(); c; c = c->GetNextSibling())
            flags |= c->m_typeInfo->GetInheritanceBitfield() | c->m_descendantTypeFlags;
        if (flags == e->m_descendantTypeFlags)
            return;
        e->m_descendantTypeFlags = flags;
    }
}

// Joins the ids from the topmost ancestor down with dots, as in "root.panel.ok". An entity without
// a parent gives just its own id.
std::string GameCoreEntity::GetPathFromRoot() const
{
    if (m_parent == nullptr)
        return GetId()._GetPtr();
    std::string path = m_parent->GetPathFromRoot();
    path += '.';
    path += GetId()._GetPtr();
    return path;
}

GameCoreEntity* GameCoreEntity::FindEntity(const AsciiString& path)
{
    if (path.IsEmpty())
        return nullptr;
    return EntitySearchByPath(this, path._GetPtr(), path.GetLength());
}

// Walks a path segment by segment: '.' leads to a child, '^' to an ancestor and '@' to a
// descendant. In "panel.ok^menu" it takes the child panel, then its child ok, then climbs from ok
// to menu. One segment without a match makes the whole search null.
GameCoreEntity* GameCoreEntity::EntitySearchByPath(GameCoreEntity* entity, const char* path, unsigned int length)
{
    GameCoreEntity* current = entity;
    int type = SearchChild;
    unsigned int start = 0;
    // Runs one step past the end, so that the last segment is closed like the others without a
    // separator.
    for (unsigned int i = 0; i <= length; ++i)
    {
        const char c = i < length ? path[i] : 0;
        if (i < length && c != '.' && c != '^' && c != '@')
            continue;
        const AsciiString segment(path + start, i - start);
        current = EntitySearchByPathStep(current, segment, type);
        if (current == nullptr)
            return nullptr;
        // A separator governs the segment after it, so the type is changed only once the current
        // segment has been resolved. The first segment is looked up as a child.
        if (i < length)
            type = c == '.' ? SearchChild : (c == '^' ? SearchAncestor : SearchDescendant);
        start = i + 1;
    }
    return current;
}

GameCoreEntity* GameCoreEntity::EntitySearchByPathStep(GameCoreEntity* entity, const AsciiString& name, int type)
{
    if (type != SearchAncestor && type != SearchDescendant && type != SearchChild)
        return nullptr;
    GameCoreEntity* start = entity;
    // An ancestor search starts one level up, so an entity does not find itself.
    if (type == SearchAncestor && start)
        start = start->m_parent;
    if (start == nullptr)
        return nullptr;
    // An empty segment stays where the search starts. "^menu" thus begins with the entity itself,
    // and a trailing '^' yields the parent.
    if (name.IsEmpty() || name.EqualsI(AsciiString("this")))
        return start;
    if (name.EqualsI(AsciiString("parent")))
        return start->m_parent;
    if (type == SearchChild)
        return start->GetChild(name);
    if (type == SearchDescendant)
        return EntitySearchByIdRecursive(start, name);
    for (GameCoreEntity* e = start; e; e = e->m_parent)
    {
        if (e->m_id.EqualsI(name))
            return e;
    }
    return nullptr;
}

GameCoreEntity* GameCoreEntity::EntitySearchByIdRecursive(GameCoreEntity* entity, const AsciiString& name)
{
    // Direct children are tried before going deeper, so a match at this level wins over one nested
    // under an earlier sibling.
    if (GameCoreEntity* found = entity->GetChild(name))
        return found;
    for (GameCoreEntity* c = entity->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (GameCoreEntity* found = EntitySearchByIdRecursive(c, name))
            return found;
    }
    return nullptr;
}

void GameCoreEntity::UpdateCachedParentEnabled()
{
    // Without a parent there is nothing to inherit, and the cached value stays as it was.
    if (m_parent == nullptr)
        return;
    const bool before = IsEnabled();
    m_cachedParentEnabled = m_parent->IsEnabled() ? 1 : 0;
    // Reports only a change in the combined state. If the entity's own flag is off, a change in
    // the parent makes no difference to it, and the descendants need no update. When it does
    // change, OnPropertyChanged carries it down the tree.
    if (IsEnabled() != before)
        OnPropertyChanged(m_enabled.GetEntry());
}

void GameCoreEntity::PropagateEnabledChangeToChildren()
{
    for (GameCoreEntity* c = GetFirstChild(); c;)
    {
        c->UpdateCachedParentEnabled();
        c = c->IsMarkedForDeletion() ? FirstUnmarkedFrom(c->m_rawNext) : c->GetNextSibling();
    }
}

// Loads this entity and, if asked, its children, parent first. An entity that is already loaded
// returns at once without looking at its children.
void GameCoreEntity::FinishLoading(bool recursive)
{
    if (m_loaded == 1)
        return;
    // Remembered and put back at the end, so a call made during an outer load does not switch the
    // loading state off early.
    const int wasLoading = m_loading;
    m_loading = 1;
    UpdateCachedParentEnabled();
    // Set before the hooks run, so property changes made in them are handled as those of a loaded
    // entity.
    m_loaded = 1;
    OnFinishedLoading();
    PostLoad();
    if (recursive && m_childrenLoaded != 1)
    {
        for (GameCoreEntity* c = GetFirstChild(); c;)
        {
            c->FinishLoading(true);
            // Fetched after the load, because loading may mark the child for deletion.
            c = c->IsMarkedForDeletion() ? FirstUnmarkedFrom(c->m_rawNext) : c->GetNextSibling();
        }
        m_childrenLoaded = 1;
    }
    m_loading = wasLoading;
}

void GameCoreEntity::UnloadOrphan()
{
    // Starts below this entity, so its own loaded flag is kept and it gets no event. The
    // descendants that were loaded are told and become unloaded.
    for (GameCoreEntity* e = GetIterateNext(this); e; e = e->GetIterateNext(this))
    {
        if (e->m_loaded == 1 && !e->IsMarkedForDeletion())
        {
            HierarchyChangeEventArgs args{this, HierarchyChangeReason::OrphanUnload};
            e->OnRemovedFromParent(args);
            e->m_loaded = 0;
        }
    }
}

void GameCoreEntity::InitPropertyMapPrototype(UIPropertyMapPrototype& prototype)
{
    // A filled prototype is reused, so the first entity to get here supplies it.
    if (!prototype.empty())
        return;
    UIPropertyMapPrototype* made = m_propertyMap.CreatePrototype();
    // The contents are moved out, after which the emptied object made by CreatePrototype is
    // deleted here.
    prototype = std::move(*made);
    delete made;
}

void GameCoreEntity::ResetPropertyModifiers()
{
    // The entries stay in the map; UpdatePropertyModifiers drops those that no longer have an
    // active modifier.
    for (auto& pair : m_activeModifiers)
    {
        if (pair.second)
            pair.second->ResetModifier();
    }
}

void GameCoreEntity::UpdatePropertyModifiers()
{
    if (m_activeModifiers.empty())
        return;
    // The first pass announces the values whose modifier has ended, while their entries are still
    // listed. The second tests again before erasing, so a modifier that became active meanwhile
    // keeps its entry.
    for (auto& pair : m_activeModifiers)
    {
        if (pair.second && !pair.second->HasActiveModifier())
            pair.second->OnValueChanged();
    }
    for (auto it = m_activeModifiers.begin(); it != m_activeModifiers.end();)
    {
        if (it->second == nullptr || !it->second->HasActiveModifier())
            it = m_activeModifiers.Erase(it);
        else
            ++it;
    }
}

const UIPropertyMapEntry<bool>* GameCoreEntity::GetPropertyForQuickButton(int button,
                                                                          UIPropertyMapEntry<bool>& copyOut)
{
    if (button != Editor::QuickButtonEnabled)
        return nullptr;
    // The copy is filled without change notices, as reading a button must not look like an edit.
    // For another button the copy is left untouched and null is returned.
    copyOut.SetName(m_enabled.GetEntry()->GetName());
    copyOut.SetValueSilently(m_enabled.GetEntry()->GetValue());
    copyOut.SetBackupSilently(m_enabled.GetEntry()->GetBackupValue());
    return m_enabled.GetEntry();
}

bool GameCoreEntity::GetQuickButtonState(int button)
{
    // Reports the combined state, not the property's own value: an entity switched on below a
    // disabled parent shows as off.
    if (button == Editor::QuickButtonEnabled)
        return IsEnabled();
    UIPropertyMapEntry<bool> copy;
    const UIPropertyMapEntry<bool>* entry = GetPropertyForQuickButton(button, copy);
    return entry ? copy.GetValue() : false;
}

bool GameCoreEntity::IsUnsaved() const
{
    return m_editorHeader.Get()->m_unsaved == 1;
}

void GameCoreEntity::SetUnsaved()
{
    m_editorHeader.Get()->m_unsaved = 1;
    // An ancestor contains this change, so the flag is carried up to the top of the tree.
    if (m_parent)
        m_parent->SetUnsaved();
}

// Puts the reference at the head of this entity's list, in front of the earlier ones. The list
// runs through the references themselves, so nothing is allocated.
void GameCoreEntity::AttachWeakRef(IGameCoreEntityWeakPtr& ref)
{
    if (m_weakRefHead)
        ref.LinkBefore(*m_weakRefHead);
    m_weakRefHead = &ref;
}

void GameCoreEntity::DetachWeakRef(IGameCoreEntityWeakPtr& ref)
{
    // Moves just the head; the links between neighbours are mended by the reference's own Detach.
    if (m_weakRefHead == &ref)
        m_weakRefHead = ref.GetNext();
}

void GameCoreEntity::DeletingNotifyWeakRefs()
{
    IGameCoreEntityWeakPtr* ref = m_weakRefHead;
    // Cleared first, so a reference that detaches itself during the notice does not try to move
    // the head.
    m_weakRefHead = nullptr;
    while (ref)
    {
        // Read before the notice, which may cut the reference out of the list.
        IGameCoreEntityWeakPtr* next = ref->GetNext();
        ref->OnTargetDeleting(this);
        ref = next;
    }
}

// Moves the entity into its graveyard instead of letting it be deleted. True means it was moved or
// queued; false means there is no usable graveyard and the caller has to go on itself.
bool GameCoreEntity::DoGraveyardBehaviour()
{
    GameCoreEntity* graveyard = m_graveyard.Get();
    if (IsMarkedForDeletion() || graveyard == nullptr)
        return false;
    if (graveyard->IsMarkedForDeletion())
    {
        m_graveyard.Detach();
        return false;
    }
    if (Internal::ShouldDeferEntityDeletes())
    {
        // While deletes are deferred, the entity is queued and stays where it is. Its graveyard
        // reference is kept, so a later call can still make the move.
        Internal::GetEntityDeleteQueue().Add(this, DuplicateAction::Ignore);
        return true;
    }
    graveyard->AddChild(this, HierarchyChangeReason::Graveyard);
    // Dropped after the move, so the next call returns false instead of adding the entity to the
    // graveyard again.
    m_graveyard.Detach();
    // Restores the backup values of everything below the graveyard, including what was there
    // before, but not of the graveyard itself.
    for (GameCoreEntity* e = graveyard->GetIterateNext(graveyard); e; e = e->GetIterateNext(graveyard))
        e->m_propertyMap.RestoreBackupProperties();
    return true;
}

void GameCoreEntity::CloneEvents(GameCoreEntity& target) const
{
    for (const auto& pair : m_eventMap)
    {
        EntityEventMappingInfo& info = target.m_eventMap[pair.first];
        if (info.GetEvent() == nullptr)
            info.SetEventPtr(new EntityTextEvent(), true);
        // A source mapping without an event still gives the target one, with empty text.
        info.GetEvent()->SetText(pair.second.GetEvent() ? pair.second.GetEvent()->GetText() : AsciiString());
    }
}

void GameCoreEntity::CloneChildren(GameCoreEntity& target) const
{
    for (GameCoreEntity* c = GetFirstChild(); c; c = c->GetNextSibling())
    {
        // The target may already have a child with this id, for example one its builder made. Its
        // properties are then overwritten in place, since adding a clone would rename it, from
        // "ok" to "ok_1", and leave two.
        GameCoreEntity* existing = target.GetChild(c->GetId());
        if (existing)
        {
            existing->m_propertyMap.CloneProperties(c->m_propertyMap);
            c->CloneChildren(*existing);
        }
        else if (GameCoreEntity* clone = c->Clone())
        {
            target.AddChild(clone, HierarchyChangeReason::Clone);
        }
    }
}

GameCoreEntity* GameCoreEntity::CloneBase() const
{
    // The builder comes from m_typeInfo, so a derived entity is copied as its own type. An entity
    // that is marked, or whose type has no builder, gives null.
    if (IsMarkedForDeletion() || m_typeInfo->GetBuilder() == nullptr)
        return nullptr;
    GameCoreEntity* clone = m_typeInfo->GetBuilder()->CreateEntity();
    if (clone == nullptr)
        return nullptr;
    // Assigned directly, which passes over SetId with its rename check and its change notice.
    clone->m_id = m_id;
    clone->m_editorHeader.CloneFrom(m_editorHeader);
    clone->m_propertyMap.CloneProperties(m_propertyMap);
    CloneEvents(*clone);
    // Done last, once the clone has its own id and properties. The clone is returned without a
    // parent, so the caller has to place it.
    CloneChildren(*clone);
    return clone;
}

GameCoreEntity* GameCoreEntity::Clone() const
{
    return CloneBase();
}

void IGameCoreEntityWeakPtr::SetTargetInternal(GameCoreEntity* target)
{
    // Leaves the old target's list first, because the same two link fields serve the new one.
    Detach();
    m_target = target;
    if (target)
        target->AttachWeakRef(*this);
}

void IGameCoreEntityWeakPtr::Detach()
{
    IGameCoreEntityWeakPtr* next = m_next;
    IGameCoreEntityWeakPtr* previous = m_previous;
    // Must come before m_next is cleared, because DetachWeakRef reads the next reference from it
    // to set the new head.
    if (m_target && m_target->GetWeakRefHead() == this)
        m_target->DetachWeakRef(*this);
    m_target = nullptr;
    // Joins the neighbours to each other: for A, B, C, detaching B links C back to A and A on to
    // C. A reference without a target or neighbours passes through unchanged, so repeated calls do
    // no harm.
    if (next)
    {
        next->SetPrevious(previous);
        m_next = nullptr;
    }
    if (previous)
    {
        previous->SetNext(next);
        m_previous = nullptr;
    }
}
} // namespace GameCore
} // namespace Plinth
