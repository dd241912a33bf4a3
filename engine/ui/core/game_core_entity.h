/*
 * Declares the node of the entity tree: an id, a type record, a property map, an event map, links
 * to parent and children, and flags for loading and deletion. Tree changes go through virtual
 * methods that take a reason as an int, and the event arguments carry that reason to the added and
 * removed callbacks. Types are told apart by the UIComponentTypeInfo record an entity points to,
 * and the templates TryCastTo, GetAncestor and GetOrCreateChild rest their casts on it. Neighbours
 * are held as raw pointers, so the links on both sides of a child have to change together.
 */
#pragma once

#include "engine/core/data_stream.h"
#include "engine/core/delegate.h"
#include "engine/core/reference_counter.h"
#include "engine/ui/core/component_type_info.h"
#include "engine/ui/core/entity_event.h"
#include "engine/ui/core/entity_exclusive_list.h"
#include "engine/ui/core/entity_header.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/game_core_editor_tool.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/property_map.h"

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace GameCore
{
namespace HierarchyChangeReason
{
// The entity only hands these to its hierarchy callbacks.
enum Type : int
{
    // The enum is unscoped, so a reason converts without a cast to the plain int that AddChild and
    // DetachFromParent take.
    Detach = 0,
    GetOrCreateChild = 2,
    OrphanUnload = 3,
    Insert = 5,
    BundleBuild = 6,
    Clone = 7,
    Destroy = 8,
    Graveyard = 12,
};
}

class GameCoreEntity;

// Handed to the callbacks by non-const reference, so a handler that writes to it changes what its
// caller holds.
struct HierarchyChangeEventArgs
{
    GameCoreEntity* entity;
    int reason;
};

namespace Editor
{
enum QuickButton : int
{
    // Callers pass a button as a plain int. A number with no property behind it, such as 2, gives
    // null from GetPropertyForQuickButton and false from GetQuickButtonState.
    QuickButtonEnabled = 1,
};
} // namespace Editor

namespace Tools
{
class IGameCoreEditorTool;
} // namespace Tools

// The base of every run-time entity of the user interface and the bundles. Children are kept three
// ways: a raw sibling list and a vector that hold every child until it is detached, and a list of
// valid children that skips those marked for deletion.
class GameCoreEntity
{
public:
    using IdString = Lattice::Internal::IDString<Lattice::Internal::ComponentIdTable>;
    using EventName = Lattice::Internal::IDString<Lattice::Internal::EventCommandNameTable>;
    using EventMap = Lattice::UIIDStringValueMap<EntityEventMappingInfo, Lattice::Internal::EventCommandNameTable>;
    using DestroyingCallback = Delegate<void(GameCoreEntity*)>;

    // A derived class needs a TypeInfo of its own. Without one, T::TypeInfo in the templates below
    // resolves to the nearest base's record, and TryCastTo<T> would then accept entities that are
    // not a T.
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    struct ChildIterator
    {
        GameCoreEntity* entity;
        unsigned int index;
        // Equality looks at the entity alone and leaves index out, which lets a null entity with
        // index 0 serve as the end however many children were walked.
        bool operator!=(const ChildIterator& other) const { return entity != other.entity; }
        bool operator==(const ChildIterator& other) const { return entity == other.entity; }
        GameCoreEntity* operator*() const { return entity; }
        ChildIterator& operator++();
    };

    GameCoreEntity();
    virtual ~GameCoreEntity();

    // Parent, siblings and weak references hold this object's address, so a member-wise copy would
    // share links that point back to the source. Clone is the way to duplicate an entity.
    GameCoreEntity(const GameCoreEntity&) = delete;
    GameCoreEntity& operator=(const GameCoreEntity&) = delete;

    // Compares with case, so going from "name" to "Name" is a change and reaches OnIdChanged with
    // the old id, while setting "Name" again is not. With renaming switched off the id stays as it
    // is.
    virtual void SetId(const AsciiString& id);
    virtual bool IsEnabled() const;
    virtual void OnFinishedLoading();
    virtual void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry);
    virtual void OnCreatedInEditor() {}
    virtual void OnPasted(const AsciiString&) {}
    virtual void OnIdChanged(const AsciiString&) {}
    virtual bool IsAttachedToRoot() const;
    // May change the child's id to keep ids unique under this parent, so read the id back
    // afterwards. A child marked for deletion is refused and stays without a parent, which leaves
    // the caller to destroy it.
    virtual void AddChild(GameCoreEntity* child, int reason);
    // Returns the position the child got: an index past the end is cut to the end, so 100 with
    // three children gives 3. A child marked for deletion is refused with 0xFFFFFFFF.
    virtual unsigned int InsertChildAt(GameCoreEntity* child, unsigned int index);
    // Unlike InsertChildAt, an index beyond the end is not cut: 6 with five children changes
    // nothing. 0xFFFFFFFF stands for the end, and an entity that is not a child here is ignored.
    virtual void MoveChildTo(GameCoreEntity* child, unsigned int index);
    virtual void DetachFromParent(int reason);
    virtual void ClearChildren();
    virtual bool IsValidParent(const GameCoreEntity*) const { return true; }
    virtual void CachedPathFromRootDirty() {}
    virtual GameCoreEntity* Clone() const;
    virtual bool IsUnsaved() const;
    virtual void SetUnsaved();
    virtual Tools::IGameCoreEditorTool* GetEditorTool() { return nullptr; }
    // The property an editor's quick button toggles, with a copy of its value in copyOut; null for a
    // button without one.
    virtual const UIPropertyMapEntry<bool>* GetPropertyForQuickButton(int button, UIPropertyMapEntry<bool>& copyOut);
    // Gives the effective state, not the stored one: below a disabled parent the enabled button
    // reads false even though the entity's own property is true.
    virtual bool GetQuickButtonState(int button);
    virtual void SaveCustomBlob(DataStreamWriter&) const {}
    virtual void LoadCustomBlob(DataStreamReader&) {}
    virtual bool GetPropertyDropDowns(const GameCoreEntity&, const AsciiString&, std::vector<AsciiString>&) const
    {
        return false;
    }
    virtual void OnChildAdded(HierarchyChangeEventArgs&) {}
    virtual void OnChildRemoved(HierarchyChangeEventArgs&) {}
    virtual void OnAddedToParent(HierarchyChangeEventArgs&) {}
    virtual void OnRemovedFromParent(HierarchyChangeEventArgs&) {}
    virtual void PostLoad() {}
    virtual void PrepareToAttachChild(GameCoreEntity* child, int reason);

    // Identity.
    const AsciiString& GetId() const { return m_id.GetValue(); }
    const IdString& GetIdString() const { return m_id; }
    unsigned int GetHash() const { return m_id.GetValue().Hash(); }
    const AsciiString& GetType() const { return m_typeInfo->GetName().GetValue(); }
    const UIComponentTypeInfo* GetTypeInfo() const { return m_typeInfo; }
    // Stores the pointer without a check, and the casts below believe it. A record of a class the
    // object isn't would turn their static_cast into undefined behaviour.
    void SetTypeInfo(const UIComponentTypeInfo* typeInfo) { m_typeInfo = typeInfo; }
    bool GetInheritsFrom(const UIComponentTypeInfo& record) const { return m_typeInfo->GetInheritsFrom(&record); }
    // Matches the exact type id, so an entity whose derived type has an id of its own fails here
    // and still passes GetInheritsFrom.
    bool GetIsType(const UIComponentTypeInfo& record) const { return m_typeInfo->GetTypeId() == record.GetTypeId(); }

    // Flags.
    void SetCanDelete(bool value) { m_canDelete = value ? 1 : 0; }
    bool GetCanDelete() const { return m_canDelete == 1; }
    void SetCanRename(bool value) { m_canRename = value ? 1 : 0; }
    bool GetCanRename() const { return m_canRename == 1; }
    bool IsMarkedForDeletion() const { return m_markedForDeletion == 1; }
    void SetMarkedForDeletionInternal();
    void SetUnloadWhenOrphaned(bool value) { m_unloadWhenOrphaned = value ? 1 : 0; }
    bool GetUnloadWhenOrphaned() const { return m_unloadWhenOrphaned == 1; }
    bool IsLoaded() const { return m_loaded == 1; }
    // Inside its finish-loading step.
    bool IsFinishingLoading() const { return m_loading == 1; }
    void ClearLoaded() { m_loaded = 0; }

    // Enabled state.
    void SetEnabled(bool value) { m_enabled.SetValue(value); }
    void SetIsEnabled(bool value) { m_enabled.SetValue(value); }
    // Answers with the ancestors taken into account, so it can be false right after
    // SetEnabled(true). GetEnabledEntry leads to the entity's own value.
    bool GetIsEnabled() const { return IsEnabled(); }
    const UIPropertyMapEntry<bool>* GetEnabledEntry() const { return m_enabled.GetEntry(); }
    void UpdateCachedParentEnabled();
    void PropagateEnabledChangeToChildren();

    // Loading.
    void FinishLoading(bool recursive);
    void StampInitialPropertyVals() { m_propertyMap.BackupProperties(); }
    void UnloadOrphan();

    // Properties.
    UIPropertyMap& GetPropertyMap() { return m_propertyMap; }
    const UIPropertyMap& GetPropertyMap() const { return m_propertyMap; }
    UIPropertyMapEntryGeneric* GetPropertyPtr(const AsciiString& name) { return m_propertyMap.GetProperty(name); }
    void InitPropertyMapPrototype(UIPropertyMapPrototype& prototype);
    void ResetPropertyModifiers();
    void UpdatePropertyModifiers();

    // Tree.
    GameCoreEntity* GetParent() const { return m_parent; }
    bool HasParent() const { return m_parent != nullptr; }
    GameCoreEntity* GetFirstChild() const { return m_iteration.firstValid; }
    GameCoreEntity* GetLastChild() const { return m_iteration.lastValid; }
    // An entity marked for deletion during a walk still leads on to the next valid sibling. With
    // a, b, c, d, marking b and c while standing on b makes the next one d.
    GameCoreEntity* GetNextSibling() const;
    GameCoreEntity* GetPreviousSibling() const;
    // Starts from the vector, while GetNextSiblingInternal follows the raw links. A walk that uses
    // both is right only as long as the two keep the same order.
    GameCoreEntity* GetFirstChildInternal() const { return m_children.empty() ? nullptr : m_children.front(); }
    GameCoreEntity* GetNextSiblingInternal() const { return m_rawNext; }
    unsigned int GetValidChildCount() const { return m_iteration.validCount; }
    // This is the live vector, not a copy. Adding or detaching children while looping over it can
    // invalidate the iterators.
    const std::vector<GameCoreEntity*>& GetChildren() const { return m_children; }
    static GameCoreEntity* FindFirstValidChild(const GameCoreEntity* entity);
    static GameCoreEntity* FindLastValidChild(const GameCoreEntity* entity);
    GameCoreEntity* GetChild(const AsciiString& id) const;
    // While on, GetChild answers from an index of the children by id instead of walking them all,
    // for a loader adding many children one after another (each addition asks GetChild too). The
    // answer is the same. Returns whether it was on before, for the caller to put back.
    bool SetChildLookupIndexed(bool on);
    ChildIterator GetChildIterator() const { return ChildIterator{GetFirstChild(), 0}; }
    ChildIterator GetChildIteratorEnd() const { return ChildIterator{nullptr, 0}; }
    // Steps in pre-order: children first, then the next sibling, then back up. Called on the root
    // itself it gives the first child, and it gives null once the subtree is used up, so pass the
    // same root at each step.
    GameCoreEntity* GetIterateNext(const GameCoreEntity* root) const;
    GameCoreEntity* GetIterateNextSkipChildren(const GameCoreEntity* root) const;
    // All bits of the mask must be present. With flags 6, mask 2 matches, but mask 3 leaves 2 and
    // does not; mask 0 matches any entity.
    bool DescendantFlagsMatch(unsigned int mask) const { return (m_descendantTypeFlags & mask) == mask; }
    void OnDescendantFlagsChanged();
    void OnChildMarkedForDelete(GameCoreEntity* child);
    // Ids are compared without case. A numeric ending is replaced by the first free number counted
    // from 1, so "Button_7" beside "button_7" becomes "Button_1".
    AsciiString GenerateUnusedChildId(const AsciiString& name) const;
    // A derived class that overrides the int version hides this overload, so calls through that
    // type need a using-declaration or the reason written out.
    void DetachFromParent() { DetachFromParent(HierarchyChangeReason::Detach); }

    // Paths and search.
    std::string GetPathFromRoot() const;
    // In a path "." steps to a child, "^" to an ancestor and "@" to a descendant, and the names
    // "parent" and "this" are understood as steps. An empty path or a failed step gives null.
    GameCoreEntity* FindEntity(const AsciiString& path);
    enum SearchType : int
    {
        SearchAncestor = 1,
        SearchDescendant = 2,
        SearchChild = 3,
    };
    static GameCoreEntity* EntitySearchByPath(GameCoreEntity* entity, const char* path, unsigned int length);
    static GameCoreEntity* EntitySearchByPathStep(GameCoreEntity* entity, const AsciiString& name, int type);
    static GameCoreEntity* EntitySearchByIdRecursive(GameCoreEntity* entity, const AsciiString& name);

    // Editor header.
    EntityHeader* GetEditorHeader() { return m_editorHeader.Get(); }
    EntityHeader* GetEditorHeader() const { return m_editorHeader.Get(); }
    void SetEditorHeaderDirty() { m_editorHeader.Get()->m_dirty = 1; }
    bool IsSelected() const { return m_editorHeader.Get()->m_selected == 1; }
    bool IsChildSelected() const { return m_editorHeader.Get()->m_childSelected == 1; }

    // Weak references and deletion.
    void AttachWeakRef(IGameCoreEntityWeakPtr& ref);
    void DetachWeakRef(IGameCoreEntityWeakPtr& ref);
    IGameCoreEntityWeakPtr* GetWeakRefHead() const { return m_weakRefHead; }
    void DeletingNotifyWeakRefs();
    bool DoGraveyardBehaviour();
    void SetGraveyard(GameCoreEntity* graveyard) { m_graveyard.Set(graveyard); }
    GameCoreEntity* GetGraveyard() const { return m_graveyard.Get(); }
    DestroyingCallback GetDestroyingCallback() const { return m_destroyingCallback; }
    // One callback is held and this replaces it. To keep an earlier one running, read it first
    // with GetDestroyingCallback and call it from the new one.
    void SetDestroyingCallback(const DestroyingCallback& callback) { m_destroyingCallback = callback; }
    EntityExclusiveListSlot* GetExclusiveSlot() const { return m_exclusiveSlot; }
    void SetExclusiveSlot(EntityExclusiveListSlot* slot) { m_exclusiveSlot = slot; }

    // Events.
    EventMap& GetEventMap() { return m_eventMap; }
    const EventMap& GetEventMap() const { return m_eventMap; }
    void CloneEvents(GameCoreEntity& target) const;
    void InvokeChildAddedEvent(GameCoreEntity* child, int reason);
    void InvokeChildRemovedEvent(GameCoreEntity* child, int reason);
    void InvokeRemovedFromParentEventRecursive(HierarchyChangeEventArgs& args);

    // Typed operations over an entity type T with a static TypeInfo.
    template <typename T>
    static T* TryCastTo(GameCoreEntity* entity)
    {
        // The type records decide, not C++ RTTI, so a wrong type costs a null instead of a bad
        // cast. Null input comes back as null.
        if (entity == nullptr || !entity->GetInheritsFrom(T::TypeInfo))
            return nullptr;
        return static_cast<T*>(entity);
    }
    template <typename T>
    T* GetAncestor() const
    {
        // Starts at the parent, so an entity that is itself a T is not its own answer.
        for (GameCoreEntity* e = m_parent; e; e = e->m_parent)
        {
            if (e->GetInheritsFrom(T::TypeInfo))
                return static_cast<T*>(e);
        }
        return nullptr;
    }
    template <typename T>
    T* GetOrCreateChild(const IdString& id, const GameCoreEntity* templateEntity = nullptr)
    {
        // An id already taken by a child of another type yields null and creates nothing, so null
        // does not mean the id is free.
        if (GameCoreEntity* existing = GetChild(id.GetValue()))
            return TryCastTo<T>(existing);
        // The template is cloned whatever its type. If it isn't a T, the clone still joins the
        // children and the final cast returns null.
        GameCoreEntity* child = templateEntity ? templateEntity->Clone() : T::TypeInfo.CreateNew();
        if (child == nullptr)
            return nullptr;
        // A clone or a fresh entity may have renaming off, and SetId would then leave the id
        // alone. The id also has to be in place before AddChild, which checks it against the
        // siblings.
        child->SetCanRename(true);
        child->SetId(id.GetValue());
        AddChild(child, HierarchyChangeReason::GetOrCreateChild);
        return TryCastTo<T>(child);
    }

protected:
    void CloneChildren(GameCoreEntity& target) const;
    GameCoreEntity* CloneBase() const;

private:
    struct EntityIteration
    {
        GameCoreEntity* owner = nullptr;
        // Counts children that are not marked for deletion, so it can be smaller than
        // m_children.size().
        unsigned int validCount = 0;
        GameCoreEntity* firstValid = nullptr;
        GameCoreEntity* lastValid = nullptr;
        GameCoreEntity* nextValid = nullptr;
        GameCoreEntity* previousValid = nullptr;
    };

    void ChildAdded(GameCoreEntity* child);
    void ChildRemoved(GameCoreEntity* child);
    void SetNextValidSibling(GameCoreEntity* sibling);
    void SetPreviousValidSibling(GameCoreEntity* sibling);
    void RemoveSelfFromValidList();
    void ClearChildrenLoadedUpwards(GameCoreEntity* from);
    void LinkRawBefore(GameCoreEntity* child, GameCoreEntity* before);
    void UnlinkRaw(GameCoreEntity* child);

    // Incomplete here, and the unique_ptr below must be able to delete it. The constructor and
    // destructor therefore have to be defined where this struct is complete.
    struct ChildLookupIndex;
    ChildLookupIndex* ChildIndex() const;

    // Present only while the child lookup is indexed.
    std::unique_ptr<ChildLookupIndex> m_childIndex;
    GameCoreEntity* m_listOwner = nullptr;
    GameCoreEntity* m_rawPrevious = nullptr;
    GameCoreEntity* m_rawNext = nullptr;
    GameCoreEntity* m_rawFirstChild = nullptr;
    GameCoreEntity* m_rawLastChild = nullptr;
    IdString m_id;
    // Has no initializer, unlike the fields around it, and GetType, GetInheritsFrom and GetIsType
    // dereference it unchecked, so construction has to set it.
    const UIComponentTypeInfo* m_typeInfo;
    UIPropertyMap m_propertyMap;
    EventMap m_eventMap;
    GameCoreEntity* m_parent = nullptr;
    // Starts at 1 so that an entity without a parent depends on its own enabled value alone.
    int m_cachedParentEnabled = 1;
    std::vector<GameCoreEntity*> m_children;
    EntityIteration m_iteration;
    GameCoreEntityWeakPtr<GameCoreEntity> m_graveyard;
    int m_canDelete = 1;
    int m_canRename = 1;
    UIProperty<bool> m_enabled;
    Lattice::UIIDStringValueMapCaseInsensitive<UIPropertyMapEntryGeneric*, Lattice::Internal::PropertyNameTable>
        m_activeModifiers;
    // Mutable so that the const getters can call Get and still hand out a writable header.
    mutable EntityHeaderWrapper m_editorHeader;
    int m_loaded = 0;
    int m_loading = 0;
    int m_childrenLoaded = 0;
    int m_markedForDeletion = 0;
    int m_unloadWhenOrphaned = 0;
    EntityExclusiveListSlot* m_exclusiveSlot = nullptr;
    IGameCoreEntityWeakPtr* m_weakRefHead = nullptr;
    DestroyingCallback m_destroyingCallback;
    GameCoreEntityWeakPtr<GameCoreEntity> m_secondWeakRef;
    unsigned int m_descendantTypeFlags = 0;
    LuaObjectHandle m_scriptHandles[2];
};
} // namespace GameCore
} // namespace Plinth
