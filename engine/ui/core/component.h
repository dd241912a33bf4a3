#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"
#include "engine/ui/core/game_core_entity.h"

#include <cstdint>

namespace Plinth
{
class Component;
class ComponentDefinition;
class PropertyDefinitionGeneric;
struct PropertyAliasDefinition;

namespace Lattice
{
namespace SearchType
{
// How one step of a component path finds its component.
enum SearchType : int
{
    SearchFromParentScreen = 0,
    SearchAncestors = 1,
    SearchDescendants = 2,
    SearchChildren = 3,
};
} // namespace SearchType

namespace Internal
{
// Lets code change a subtree while the manager's own passes run. The component keeps only a weak
// reference, so the holders of the strong references alone decide how long it lasts.
class ComponentModifyTicket : public virtual ReferenceCounter
{
public:
    explicit ComponentModifyTicket(Component* component) : m_component(component) {}
    ~ComponentModifyTicket() override { m_component = nullptr; }

    Component* GetComponent() const { return m_component; }
    void ClearComponent() { m_component = nullptr; }

private:
    Component* m_component;
};
} // namespace Internal

namespace AliasPropertyAction
{
// Which of the two values survives when an alias is made.
enum Type : int
{
    CopyToTarget = 0,
    CopyFromTarget = 1,
    CopyFromTargetUnlessOwnChanged = 2,
    CopyToTargetUnlessTargetChanged = 3,
};
} // namespace AliasPropertyAction
} // namespace Lattice

// The node of the user interface: every element of a screen is a Component or derives from one.
// The entity base keeps the links and the property map; a Component adds its own typed parent link,
// the visibility, updating and input flags cached down its ancestor chain, per-frame cached values
// and the path language that scripts and game code use to find components.
class Component : public GameCore::GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    static constexpr uint32_t c_guardHead = 0x75696368u;   // 'uich'
    static constexpr uint32_t c_guardEvents = 0x75696576u; // 'uiev'
    static constexpr uint32_t c_guardTail = 0x75696366u;   // 'uicf'
    static constexpr uint32_t c_guardDead = 0xDDDDDDDDu;

    struct ChildIterator
    {
        Component* component;
        bool operator!=(const ChildIterator& other) const { return component != other.component; }
        bool operator==(const ChildIterator& other) const { return component == other.component; }
        Component* operator*() const { return component; }
        ChildIterator& operator++();
    };

    Component();
    ~Component() override;

    // Entity overrides.
    void SetId(const AsciiString& id) override;
    bool IsEnabled() const override;
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void OnCreatedInEditor() override {}
    bool IsAttachedToRoot() const override;
    void AddChild(GameCore::GameCoreEntity* child, int reason) override;
    unsigned int InsertChildAt(GameCore::GameCoreEntity* child, unsigned int index) override;
    void MoveChildTo(GameCore::GameCoreEntity* child, unsigned int index) override;
    void DetachFromParent(int reason) override;
    void ClearChildren() override;
    bool IsValidParent(const GameCore::GameCoreEntity* parent) const override;
    void CachedPathFromRootDirty() override;
    void SetUnsaved() override;
    const UIPropertyMapEntry<bool>* GetPropertyForQuickButton(int button,
                                                              UIPropertyMapEntry<bool>& copyOut) override;
    void OnChildAdded(GameCore::HierarchyChangeEventArgs& args) override;
    void OnChildRemoved(GameCore::HierarchyChangeEventArgs& args) override;
    void PostLoad() override {}
    void PrepareToAttachChild(GameCore::GameCoreEntity* child, int reason) override;
    GameCore::GameCoreEntity* Clone() const override;

    // Added by Component.
    virtual bool IsVisible() const;
    virtual bool IsUpdating() const;
    virtual bool GetStrictSortChildren() const;
    virtual bool GetMultiTouchEnabled() const { return false; }
    virtual void SetDataNameValue(const AsciiString& value);
    virtual int GetDrawLayer() const;
    virtual bool UsesKey(unsigned int) const { return false; }
    virtual Component* GetComponentByKey(const AsciiString&) { return nullptr; }
    virtual bool GetBlocksInputFromGame() const { return false; }
    virtual void PostCreate() {}
    virtual void OnDataNameChanged(Component* source);
    virtual void InvalidateLayout() {}
    virtual unsigned int GetMemoryFootprint() const;
    virtual unsigned int GetMemoryAllocationsSize() const;
    virtual void OnChildAdded(Component*) {}
    virtual void OnChildRemoved(Component*) {}
    virtual void OnDescendantAdded(Component*) {}
    virtual void OnDescendantRemoved(Component*, Component*) {}

    bool HeapCheck() const
    {
        return m_guardHead == c_guardHead && m_guardTail == c_guardTail && m_guardEvents == c_guardEvents;
    }
    // No operation of the system takes the suspension handle, so events are never suspended yet.
    bool AreEventsSuspended() const { return false; }

    // Cached state.
    bool GetIsInputEnabled() const { return m_inputEnabled.GetValue() && m_parentInputEnabled == 1; }
    bool GetParentVisible() const { return m_parentVisible == 1; }
    bool GetParentUpdating() const { return m_parentUpdating == 1; }
    void UpdateCachedParentVisible();
    void UpdateCachedParentInputEnabled();
    void UpdateCachedParentUpdating();
    int GetDrawLayerOffset() const;
    int GetEffectiveUpdateMask() const { return m_effectiveUpdateMask; }
    int GetEffectiveAnimationUpdateMask() const { return m_effectiveAnimationUpdateMask; }
    int GetResolvedDrawLayer() const { return m_resolvedDrawLayer; }
    void SetResolvedDrawLayer(int layer) { m_resolvedDrawLayer = layer; }
    int64_t GetLastUpdatedFrame() const { return m_lastUpdatedFrame; }
    void SetLastUpdatedFrame(int64_t frame) { m_lastUpdatedFrame = frame; }
    bool GetCachedContainsBlockingComponent() const { return m_containsBlockingComponent == 1; }
    void SetFirePropertyChangedEvent(bool value) { m_bFirePropertyChangedEvent = value ? 1 : 0; }
    bool GetFirePropertyChangedEvent() const { return m_bFirePropertyChangedEvent == 1; }
    bool GetHasFocus() const { return m_bHasFocus == 1; }
    bool GetFinishedLoading() const { return IsLoaded(); }

    // Properties.
    void SetVisible(bool value) { m_visible.SetValue(value); }
    void SetUpdating(bool value) { m_updating.SetValue(value); }
    void SetInputEnabled(bool value) { m_inputEnabled.SetValue(value); }
    void SetLayer(int layer) { m_layer.SetValue(layer); }
    int GetLayer() const { return m_layer.GetValue(); }
    const AsciiString& GetLayerName() const { return m_layerName.GetValue(); }

    // Definitions are not owned: the manager's registry keeps them for the life of the process.
    ComponentDefinition* GetDefinition() const { return m_definition; }
    // The chain from its root definition down gives the properties their defaults; then the
    // definition's aliases are wired.
    void SetDefinition(ComponentDefinition* definition);
    void SetDefinitionInternal(ComponentDefinition* definition);

    // Aliases (component_aliases.cpp): one property mirrors a property of a descendant.
    void WireUpAliases(bool applyDefinitionDefaults);
    void WireUpPropertyAlias(const PropertyDefinitionGeneric& definition, const PropertyAliasDefinition& alias,
                             bool applyDefinitionDefaults);
    // Type ids 1 to 10; any other does nothing.
    void AliasProperty(int type, const AsciiString& name, Component* target, const AsciiString& targetName);
    template <typename T>
    void AliasProperty(const AsciiString& name, Component* target, const AsciiString& targetName);
    // This component's entry named like the target entry mirrors it and takes its value.
    template <typename T>
    void AliasProperty(Component* target, UIPropertyMapEntry<T>* targetEntry);
    // The first alias of an entry wins: one that already mirrors something is left as it is.
    template <typename T>
    static void AliasProperty(Component* own, UIPropertyMapEntry<T>* ownEntry, Component* target,
                              UIPropertyMapEntry<T>* targetEntry, int action);

    // Navigation.
    Component* GetParent() const { return m_parent; }
    bool HasParent() const { return m_parent != nullptr; }
    Component* GetFirstChild() const { return static_cast<Component*>(GameCoreEntity::GetFirstChild()); }
    Component* GetNextSibling() const { return static_cast<Component*>(GameCoreEntity::GetNextSibling()); }
    Component* GetIterateNext(const Component* root) const
    {
        return static_cast<Component*>(GameCoreEntity::GetIterateNext(root));
    }
    ChildIterator GetChildIterator() const { return ChildIterator{GetFirstChild()}; }
    ChildIterator GetChildIteratorEnd() const { return ChildIterator{nullptr}; }
    bool HasChildren() const { return GetFirstChild() != nullptr; }
    bool IsAncestor(const Component* component) const;
    Component* GetParentScreen() const;

    // Changing the tree.
    void AddChild(Component* child, int reason);
    int InsertChildAt(Component* child, int index);
    void MoveChildTo(Component* child, int index);
    using GameCoreEntity::DetachFromParent;
    void InvokeOnChildAddedEvent(Component* child);
    void InvokeOnChildRemovedEvent(Component* child);
    void DetachFromParentTreeNode();
    bool HasPermissionToModifyScene() const;
    SmartPtr<Lattice::Internal::ComponentModifyTicket> RequestModifyDescendantTree();
    bool HasLiveModifyTicket() const;

    // Paths and search.
    const AsciiString& GetPathFromRoot() const;
    Component* GetComponent(const AsciiString& path);
    Component* FindChildComponent(const AsciiString& id) const;
    AsciiString GetUniqueName(const AsciiString& base);
    static Component* ComponentSearchByIdRecursive(Component* start, const AsciiString& id);
    static Component* ComponentSearchByPath(Component* start, const char* path, unsigned int length);
    static Component* ComponentSearchByPathStep(Component* component, const AsciiString& name, int type);

    template <typename T>
    static T* TryCast(GameCore::GameCoreEntity* entity)
    {
        return GameCoreEntity::TryCastTo<T>(entity);
    }

private:
    void RefreshEffectiveMasks();

    uint32_t m_guardHead = c_guardHead;
    int m_cachedEnabled = 1;
    int m_cachedVisible = 1;
    int m_cachedUpdating = 1;
    int m_parentVisible = 1;
    int m_parentUpdating = 1;
    int m_parentInputEnabled = 1;
    int32_t m_dataChanged = 0;
    int32_t m_dataChangeTag = 1;
    int32_t m_parentDataChangeTag = 1;
    int m_bFirePropertyChangedEvent = 0;
    int m_cachedBoundsValid = 0;
    float m_cachedBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ComponentDefinition* m_definition = nullptr;
    UIProperty<bool> m_visible;
    UIProperty<bool> m_updating;
    UIProperty<bool> m_inputEnabled;
    UIProperty<bool> m_isPickable;
    UIProperty<int> m_layer;
    UIProperty<int> m_layerOffset;
    UIProperty<int> m_updateMask;
    UIProperty<int> m_animationUpdateMask;
    UIProperty<AsciiString> m_layerName;
    int32_t m_transformChanged = 1;
    int32_t m_transformChangeTag = 1;
    int32_t m_parentTransformChangeTag = 1;
    int32_t m_clippingChanged = 1;
    int32_t m_clippingChangeTag = 1;
    int32_t m_parentClippingChangeTag = 1;
    int m_bHasFocus = 0;
    int m_receivesOthersTouchMoves = 0;
    int m_receivesObscuredTouchDown = 0;
    int32_t m_effectiveUpdateMask = -1;
    int32_t m_effectiveAnimationUpdateMask = -1;
    int32_t m_resolvedDrawLayer = -1;
    mutable AsciiString m_cachedPathFromRoot;
    AsciiString m_finishedAnimationName;
    int m_firstUpdatePending = 1;
    int m_enabledFirstUpdatePending = 1;
    Component* m_parent = nullptr;
    int m_containsBlockingComponent = 0;
    int64_t m_lastUpdatedFrame = -1;
    WeakPtr<Lattice::Internal::ComponentModifyTicket> m_modifyTicket;
    uint32_t m_guardEvents = c_guardEvents;
    uint32_t m_guardTail = c_guardTail;

    friend class ComponentTestAccess;
};
} // namespace Plinth
