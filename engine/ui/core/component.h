#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/core/weak_ptr.h"
#include "engine/ui/core/component_state.h"
#include "engine/ui/core/data_source_component_binding.h"
#include "engine/ui/core/data_source_reference.h"
#include "engine/ui/core/game_core_entity.h"
#include "engine/ui/core/ui_animation.h"
#include "engine/ui/core/ui_component_transform.h"
#include "engine/ui/core/ui_event.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class Component;
class ComponentDefinition;
class ComponentInstantiationDefinition;
class ComponentScreen;
struct UITouchInfo;
class PropertyDefinitionGeneric;
struct PropertyAliasDefinition;

class VertBatchLayer;
namespace GameCore
{
class IGameTask;
}

namespace Lattice
{
class AnimationFinishedDeferredEvent;
class IComponentDrawLayerSource;
namespace Clipping
{
class UIConvexHull;
} // namespace Clipping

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

// While one is alive, its component raises none of its events.
class ComponentEventSuspension : public virtual ReferenceCounter
{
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

    // The UI events, one type per listener argument list; the handled flag starts false.
    using UIEventName = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using UIEventMap =
        Lattice::UIIDStringValueMapCaseInsensitive<UIEventBase*, Lattice::Internal::IDStringTableDefault>;
    using ComponentEvent = UIEvent<Component*, bool&>;
    using PropertyChangedEvent = UIEvent<Component*, const UIPropertyMapEntryGeneric*, bool&>;
    using AnimationFinishedEvent = UIEvent<Component*, const AsciiString&, bool&>;
    using TouchEvent = UIEvent<Component*, const _Vector2<float>&, bool&>;
    using MultiTouchEvent = UIEvent<Component*, const UITouchInfo&, bool&>;
    using UpdateEvent = UIEvent<Component*>;
    using KeyPressedEvent = UIEvent<Component*, unsigned int, bool&>;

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
    void PostLoad() override;
    void PrepareToAttachChild(GameCore::GameCoreEntity* child, int reason) override;
    // A clone raises OnPropertyChangedEvent; the type's own instance, made by its builder, never does.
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
    // Goes on up to the nearest ancestor that lays out its children.
    virtual void InvalidateLayout();
    virtual unsigned int GetMemoryFootprint() const;
    virtual unsigned int GetMemoryAllocationsSize() const;
    virtual void OnChildAdded(Component*) {}
    virtual void OnChildRemoved(Component*) {}
    virtual void OnDescendantAdded(Component*) {}
    virtual void OnDescendantRemoved(Component*, Component*) {}
    virtual void OnBeforeReset();
    virtual void OnReset();
    virtual void FirstUpdate() {}
    virtual void EnabledFirstUpdate() {}
    // The display language changed: texts look their keys up again.
    virtual void DisplayLanguageChanged() {}
    // Each touch handler raises its event with the point in client space.
    virtual void OnTouchDown(const _Vector2<float>& point, bool& handled);
    virtual void OnTouchDownObscured(const _Vector2<float>& point, bool& handled);
    virtual void OnTouchDownOutside(const _Vector2<float>& point, bool& handled);
    virtual void OnTouchUp(const _Vector2<float>& point, bool& handled);
    virtual void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled);
    virtual void OnTouchMoved(const _Vector2<float>& point, bool& handled);
    virtual void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled);
    // The multi-touch events belong to the visual components, which raise them themselves.
    virtual void OnMultiTouchDown(const UITouchInfo&, bool&) {}
    virtual void OnMultiTouchMoved(const UITouchInfo&, bool&) {}
    virtual void OnMultiTouchUp(const UITouchInfo&, bool&) {}
    virtual void OnKeyPressed(unsigned int key, bool& handled);

    // --- Input, focus and debug text (component_input.cpp) ---
    // The manager hands touches and keys to components through these; each Send answers whether
    // the component handled the event.
    //
    // What a hit test asks of a component's area. A plain component has no area of its own and is
    // clipped by whatever clips its parent; visual components answer with their own rectangle and
    // outline.
    virtual PlinthRectangleT<float> GetClientBounds() const { return PlinthRectangleT<float>(); }
    virtual const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const;
    // Whether the point lies on a component of this subtree that keeps input from the game; `out`
    // (when given) receives that component.
    virtual bool PointInsideBlockingComponent(const _Vector2<float>& point, const Component** out = nullptr) const;
    // Enabled, visible, input enabled along the whole chain, and in the manager's active group.
    bool GetShouldProcessInput() const;
    bool GetShouldProcessMultiTouch() const { return GetShouldProcessInput() && GetMultiTouchEnabled(); }
    // Inside the cached bounds, the clipping outline and the client rectangle; edges count.
    bool PointInside(const _Vector2<float>& point) const;
    // Adds the components of this subtree under the point to the list, bottom first; false when
    // none was added. Subtrees whose cached bounds miss the point are not visited.
    bool FindTouchedComponents(const _Vector2<float>& point, std::vector<Component*>& list);
    bool FindKeyPressComponents(unsigned int key, std::vector<Component*>& list);
    // Keeps the list ordered by resolved draw layer; among equals, the earlier stays first.
    static void SortedInsertComponent(std::vector<Component*>& list, Component* component);
    // The last enabled child under the point; null (and false) when there is none.
    bool FindChildComponentAtPoint(const _Vector2<float>& point, Component*& out);
    bool SendTouchDownEvent(const _Vector2<float>& point, bool obscured);
    // Drops this component's focus unless a handler takes the event.
    bool SendTouchDownOutsideEvent(const _Vector2<float>& point);
    bool SendTouchMovedEvent(const _Vector2<float>& point);
    // Drops this component's focus unless a handler takes the event.
    bool SendTouchUpEvent(const _Vector2<float>& point);
    bool SendMultiTouchDownEvent(const UITouchInfo& touch);
    bool SendMultiTouchMovedEvent(const UITouchInfo& touch);
    bool SendMultiTouchUpEvent(const UITouchInfo& touch);
    bool SendKeyPressedEvent(unsigned int key);
    void RequestFocus();
    void RequestExclusiveFocus();
    void DropFocus();
    bool HasFocus() const;
    // This component or one of its descendants has the focus.
    bool ContainsFocus() const;
    // Scrolling widgets hear moves while another component holds the touch, touch-downs that a
    // component above them took, and keys taken above them.
    bool GetReceivesOthersTouchMoves() const { return m_receivesOthersTouchMoves == 1; }
    bool GetReceivesObscuredTouchDown() const { return m_receivesObscuredTouchDown == 1; }
    bool GetReceivesObscuredKeyPressed() const { return m_receivesObscuredKeyPressed == 1; }
    // The rectangle (left, top, right, bottom) around this component and every updated
    // descendant, which hit tests prune by; the update pass writes it each frame.
    bool GetCachedBoundsValid() const { return m_cachedBoundsValid == 1; }
    const float* GetCachedBounds() const { return m_cachedBounds; }
    void SetCachedBounds(float left, float top, float right, float bottom);
    void ClearCachedBounds();
    virtual AsciiString ToString() const;
    AsciiString GetDebugStr() const;
    virtual AsciiString GetDebugStrBody() const;

    // --- Layout and colour through plain components (component_visual.cpp) ---
    // A plain component has no rectangle of its own: its children are laid out in its parent's
    // area (all zero at the top), the layout calls pass through it to them, and it shows its
    // parent's colour (opaque white at the top). Visual components replace all of these.
    virtual PlinthRectangleT<float> GetScreenBounds() const { return PlinthRectangleT<float>(); }
    virtual PlinthRectangleT<float> GetClientSpaceLayoutBounds() const;
    virtual PlinthRectangleT<float> GetLayoutMargins() const;
    virtual void ApplyAnchorValues();
    virtual void ApplyPercentageValues();
    virtual Colour GetAbsoluteColour() const;
    const UIPropertyMapEntry<bool>* GetVisibleEntry() const { return m_visible.GetEntry(); }
    const UIPropertyMapEntry<bool>* GetUpdatingEntry() const { return m_updating.GetEntry(); }
    const UIPropertyMapEntry<bool>* GetInputEnabledEntry() const { return m_inputEnabled.GetEntry(); }

    // Data-source binding (component_data_binding.cpp). Lookups go up the parent chain to the
    // nearest screen or page that provides sources.
    virtual const Lattice::IDataSourceReference* GetDataSource(const AsciiString& name);
    virtual Lattice::DataSourceReferenceMap GetDataSources();
    virtual void UpdateDataSourcesWhileDisabled();
    virtual void OnDataSourceChanged();
    virtual void SetPropertyFromDataSourcePath(const AsciiString& name, const Lattice::DataSourcePath& path);
    virtual void SetPropertyFromDataSourcePath(const Json::Value& root, const AsciiString& name,
                                               const Lattice::DataSourcePath& path);
    void UpdateDataSources();
    bool DataSourcesOutOfDate() const;
    void UpdateDisabledChildrenDataSources();
    void RegisterDependentDataSource(const SmartPtr<const Lattice::IDataSourceReference>& reference);
    const SmartPtr<Lattice::DataSourceComponentBinding>& GetDataBindings() const { return m_dataBindings; }
    void SetDataBindings(const SmartPtr<Lattice::DataSourceComponentBinding>& bindings) { m_dataBindings = bindings; }
    const Lattice::DataSourceDependencies& GetDataSourceDependencies() const { return m_dataSourceReferences; }
    int32_t GetDataChangeTag() const { return m_dataChangeTag; }

    // Animations (component_animation.cpp). Names compare without case. The play operations
    // answer the seconds until the last animation they started ends (one pass of a looping one).
    using AnimationName = UIAnimation::Name;
    using AnimationCallback = Delegate<void(const AsciiString&)>;
    using AnimationCallbackList = DelegateEvent<void(const AsciiString&)>;
    // Null when no animation library is installed.
    UIAnimation* AddAnimation(const AnimationName& name, int loop, const AsciiString& nextAnimation);
    UIAnimation* GetAnimation(const AsciiString& name) { return m_animations.FindByName(name); }
    const UIAnimation* GetAnimation(const AsciiString& name) const { return m_animations.FindByName(name); }
    bool HasAnimation(const AsciiString& name) const { return GetAnimation(name) != nullptr; }
    bool ContainsAnimation(const AsciiString& name) const { return HasAnimation(name); }
    const Lattice::AnimationPtrMap& GetAnimations() const { return m_animations; }
    const std::vector<UIAnimation*>& GetPlayingAnimations() const { return m_playingAnimations; }
    virtual float PlayAnimation(const AsciiString& name, bool recursive,
                                const AnimationCallback& callback = AnimationCallback());
    virtual float PlayAnimationFromTo(const AsciiString& name, UIAnimationTime from, UIAnimationTime to,
                                      bool recursive, const AnimationCallback& callback = AnimationCallback());
    virtual float PlayAnimationDelayed(const AsciiString& name, uint32_t delayMillis, bool recursive,
                                       const AnimationCallback& callback = AnimationCallback());
    float PlayAnimationInternal(const AsciiString& name, uint32_t delayMillis, UIAnimationTime from,
                                UIAnimationTime to, bool recursive, const AnimationCallback& callback);
    bool IsAnimationPlaying(const AsciiString& name, bool recursive) const;
    void StopAnimation(const AsciiString& name, bool recursive);
    void StopAllAnimations(bool recursive);
    bool AnimationJumpTo(const AsciiString& name, float seconds, bool recursive);
    bool AnimationJumpTo(const AsciiString& name, bool recursive, const UIAnimationTime& time, bool fireEvents);
    bool AnimationJumpToEnd(const AsciiString& name, bool recursive);
    bool AnimationJumpToEnd(const AsciiString& name, bool recursive, bool fireEvents);
    bool AnimationScrubTo(const AsciiString& name, bool recursive, const UIAnimationTime& time);
    void AnimationScrubToZero(bool recursive);
    void UpdateAnimations(float dt);
    void AnimationStartedCallback(UIAnimation* animation);
    void AnimationStoppedCallback(UIAnimation* animation);
    void AnimationFinishedCallback(UIAnimation* animation);
    virtual void OnAnimationStarted(UIAnimation*) {}
    virtual void OnAnimationFinished(UIAnimation*) {}
    AsciiString GetAnimationDebugStr(const AsciiString& name) const;
    // Copies share each animation's data and clone its tracks; a running copy is stopped.
    void SetAnimations(const Lattice::AnimationPtrMap& animations);
    void CloneAnimations(Component& target) const { target.SetAnimations(m_animations); }
    AnimationCallbackList& GetAnimationFinishedDelegates() { return m_animationFinished; }
    // The animation whose OnAnimationFinishedEvent is being raised; empty at any other time.
    const AsciiString& GetFinishedAnimationName() const { return m_finishedAnimationName; }
    // Both scale every animation step; 1 unless set.
    void SetAnimationSpeedFactors(float own, float inherited)
    {
        m_animationSpeedFactor = own;
        m_animationSpeedFactorInherited = inherited;
    }

    // Update and draw passes (component_update.cpp). The manager walks the attached tree once per
    // frame: UpdateCachedFields, PreUpdate and Update on the way down, PostUpdate in a second walk.
    virtual void UpdateCachedFields();
    void PreUpdate();
    virtual void Update(float dt);
    virtual void PostUpdate();
    // Moves the three change tags on from the parent's; the changed flags stay set until whoever
    // recomputes the cached value clears them.
    void UpdateChangeTags();
    // Tags skip 0 and -1, and 1 always reads as changed; the step runs through the negative numbers
    // back to 1.
    static int32_t AdvanceChangeTag(int32_t tag);
    int32_t GetTransformChangeTag() const { return m_transformChangeTag; }
    int32_t GetClippingChangeTag() const { return m_clippingChangeTag; }
    bool GetTransformChanged() const { return m_transformChanged == 1; }
    bool GetClippingChanged() const { return m_clippingChanged == 1; }
    bool GetDataChanged() const { return m_dataChanged == 1; }
    void ClearTransformChanged() { m_transformChanged = 0; }
    void ClearClippingChanged() { m_clippingChanged = 0; }
    // A child whose shape is the clip (a clipper's bounds) tells its parent so.
    void MarkClippingChanged() { m_clippingChanged = 1; }
    void PropagateVisibleChangeToChildren();
    void PropagateUpdatingChangeToChildren();
    void PropagateInputEnabledChangeToChildren();
    void SetDrawLayer(int layer) { m_layer.SetValue(layer); }
    void UpdateLayerNumberFromLayerName();
    void UpdateLayerNameFromLayerNumber();
    // The name that stands for layer -1.
    static const AsciiString& GetLayerNameUseParent();
    void RequestBringToFront();
    // Drawing: the manager queues every drawable component of the frame into its draw layer, then
    // per layer prepares each one and lets it draw itself into a vertex-batch layer. A plain
    // component draws nothing and has no outline.
    virtual void PrepareToDraw() {}
    virtual void Draw(VertBatchLayer*) {}
    // Makes the room the component's outlines and vertices take when it first shows, for a screen
    // whose frames must make nothing: a part shown late in a run then reuses it.
    virtual void ReserveDrawStorage() {}
    virtual const Lattice::Clipping::UIConvexHull& GetConvexHull() const;
    // Where this component's draw layers are found: the running manager (null without one).
    Lattice::IComponentDrawLayerSource* GetDrawLayerSource() const;

    // Geometry defaults of a plain component; positioned components replace them.
    virtual const UIComponentTransform& GetLocalTransform() const;
    virtual const UIComponentTransform& GetAbsoluteTransform() const;
    virtual bool IsAbsoluteTransformInvertible() const;
    virtual const UIComponentTransform& GetAbsoluteTransformInverse() const;
    const UIComponentTransform& GetParentAbsoluteTransform() const;
    virtual UIComponentTransform CalculateAbsoluteTransform() const;
    _Vector2<float> ClientToScreen(const _Vector2<float>& point) const;
    // A point no real bounds contain, (2^32, 2^32), when the transform has no inverse.
    virtual _Vector2<float> ScreenToClient(const _Vector2<float>& point) const;
    _Vector3<float> TranslateAbsoluteToLocalSpace(const _Vector3<float>& point) const;

    // Code triggers: trigger components kept below this one at "triggers.code.<id>".
    Component* GetCodeTrigger(const AsciiString& id);
    bool InvokeCodeTrigger(const AsciiString& id);
    bool InvokeCodeTrigger(const AsciiString& id, Component* source);
    bool InvokeTrigger(const AsciiString& path);
    // Trigger components fire with the source; every other component ignores it.
    virtual void FireTrigger(Component*) {}

    bool HeapCheck() const
    {
        return m_guardHead == c_guardHead && m_guardTail == c_guardTail && m_guardEvents == c_guardEvents;
    }
    // Events stay suspended while any holder keeps the returned handle.
    bool AreEventsSuspended() const { return m_eventSuspension.IsValid(); }
    SmartPtr<Lattice::Internal::ComponentEventSuspension> SuspendEvents();

    // UI events. Scripts find the events by name; the key-pressed event has none.
    UIEventBase* GetEvent(const AsciiString& name) const;
    const UIEventMap& GetEvents() const { return m_events; }
    // Appends a copy of every script line of this component's events to the target's events of
    // the same names.
    void CloneEvents(Component& target) const;
    using GameCoreEntity::CloneEvents;
    void InvokeFirstUpdate();
    void InvokeEnabledFirstUpdate();
    void NotifyFocusGained();
    void NotifyFocusLost();
    PropertyChangedEvent& GetOnPropertyChangedEvent() { return m_onPropertyChangedEvent; }
    AnimationFinishedEvent& GetOnAnimationFinishedEvent() { return m_onAnimationFinishedEvent; }
    ComponentEvent& GetOnFinishedLoadingEvent() { return m_onFinishedLoadingEvent; }
    ComponentEvent& GetOnBeforeResetEvent() { return m_onBeforeResetEvent; }
    ComponentEvent& GetOnResetEvent() { return m_onResetEvent; }
    TouchEvent& GetOnTouchDownEvent() { return m_onTouchDownEvent; }
    TouchEvent& GetOnTouchDownObscuredEvent() { return m_onTouchDownObscuredEvent; }
    TouchEvent& GetOnTouchDownOutsideEvent() { return m_onTouchDownOutsideEvent; }
    TouchEvent& GetOnTouchUpEvent() { return m_onTouchUpEvent; }
    TouchEvent& GetOnTouchUpHeldOutsideEvent() { return m_onTouchUpHeldOutsideEvent; }
    TouchEvent& GetOnTouchMovedEvent() { return m_onTouchMovedEvent; }
    TouchEvent& GetOnTouchMovedOutsideEvent() { return m_onTouchMovedOutsideEvent; }
    ComponentEvent& GetOnFocusLostEvent() { return m_onFocusLostEvent; }
    ComponentEvent& GetOnFocusGainedEvent() { return m_onFocusGainedEvent; }
    UpdateEvent& GetOnFirstUpdateEvent() { return m_onFirstUpdateEvent; }
    UpdateEvent& GetOnEnabledFirstUpdateEvent() { return m_onEnabledFirstUpdateEvent; }
    MultiTouchEvent& GetOnMultiTouchDownEvent() { return m_onMultiTouchDownEvent; }
    MultiTouchEvent& GetOnMultiTouchMovedEvent() { return m_onMultiTouchMovedEvent; }
    MultiTouchEvent& GetOnMultiTouchUpEvent() { return m_onMultiTouchUpEvent; }
    KeyPressedEvent& GetKeyPressedEvent() { return m_keyPressedEvent; }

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
    bool GetCachedContainsBlockingComponent() const
    {
        return m_containsBlockingComponent == 1 || GetBlocksInputFromGame();
    }
    void SetFirePropertyChangedEvent(bool value) { m_bFirePropertyChangedEvent = value ? 1 : 0; }
    bool GetFirePropertyChangedEvent() const { return m_bFirePropertyChangedEvent == 1; }
    bool GetHasFocus() const { return m_bHasFocus == 1; }
    bool GetFinishedLoading() const { return IsLoaded(); }

    // A screen advances its own transform and clipping change tags when its base transform moves
    // the whole subtree (component_screen.cpp). A tag never holds 0 or -1.
    void AdvanceTransformChangeTag();
    void AdvanceClippingChangeTag();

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
    // The game task bound to the screen the component is in; null outside a screen or without one.
    GameCore::IGameTask* GetIGameTask() const;

    // Changing the tree.
    void AddChild(Component* child, int reason);
    int InsertChildAt(Component* child, int index);
    void MoveChildTo(Component* child, int index);
    using GameCoreEntity::DetachFromParent;
    void InvokeOnChildAddedEvent(Component* child);
    void InvokeOnChildRemovedEvent(Component* child);
    void DetachFromParentTreeNode();
    // The loaded data mirrors the tree, so a component moved or detached saves back where it is now.
    bool GetShouldAttachChildLoadedData(const Component* child) const;
    void DetachFromParentLoadedData();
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

    // The component itself when it already is a T; otherwise a new T takes its place under its
    // parent, with its id, flags, property values, event scripts and children, and the old one goes
    // to the manager's deferred delete. Null when no manager runs or it cannot make a T.
    template <typename T>
    static T* ConvertComponentToType(Component* component)
    {
        if (component == nullptr || component->GetInheritsFrom(T::TypeInfo))
            return static_cast<T*>(component);
        return static_cast<T*>(ReplaceWithType(component, T::TypeInfo));
    }

    // --- Loading, styles, states, reset and cloning (component_loading.cpp) ------------------
    // What the component was loaded from. Owned while attached: a clone gets its own copy, and the
    // component deletes what it still holds when it goes. Setting it neither copies nor frees.
    ComponentInstantiationDefinition* GetLoadedData() const { return m_loadedData; }
    void SetLoadedData(ComponentInstantiationDefinition* data) { m_loadedData = data; }
    // Instance values, then style values where the instance sets none, states, animations, event
    // scripts (when includeEvents) and data bindings. createMissing: a loaded value for a property
    // the component lacks is still taken from the definition.
    void SetPropertyValuesFromLoadedData(bool createMissing, bool includeEvents);
    void SetPropertyValues(const ComponentInstantiationDefinition& data, bool createMissing);
    // Base styles first; a value the instance sets for the running SKU wins over every style.
    void SetStylePropertyValues(const ComponentInstantiationDefinition& style);
    // The style's values back to their definition defaults, then the current style chain again.
    void ResetStylePropertyValues();
    void ResetStylePropertyValues(const ComponentInstantiationDefinition* style);
    void ResetStylePropertyValuesToDefault();
    // Which properties styles may set; a plain Component takes nothing from styles.
    virtual bool IsPropertyIncludedInStyle(const AsciiString&) const { return false; }
    // Before the loaded data is written out: layers are saved by name.
    virtual void PrepareToSave();
    void SetIsIncludedInSave(bool value);
    void SetContentIncludedInSave(bool value);
    // Clones copy this component's loaded data into the target's (or a new copy).
    void CloneLoadedData(Component& target) const;
    void CloneProperties(Component& target) const;
    // Children the target already has (by id) take the values; the others are cloned onto its end.
    void CloneChildren(Component& target) const;
    Component* CloneComponent() const { return TryCast<Component>(Clone()); }
    // The binding this component may change: shared ones are copied first (and the copy becomes
    // the loaded data's too).
    Lattice::DataSourceComponentBinding* GetModifiableDataBindings();
    // States (component_states.cpp): named sets of values switched on and off; "~default" means
    // none applies. Names compare without case.
    using StateMap = Lattice::UIIDStringValueMapCaseInsensitive<SmartPtr<Lattice::ComponentState>,
                                                                Lattice::Internal::IDStringTableDefault>;
    // A state of that name made of the loaded values, replacing one of the same name.
    SmartPtr<Lattice::ComponentState> SetStateData(const AsciiString& name,
                                                   const Lattice::LoadedPropertyMap& properties);
    SmartPtr<Lattice::ComponentState> GetState(const AsciiString& name) const;
    const StateMap& GetStates() const { return m_states; }
    void ClearStates();
    // Switches this component and every descendant. Once loaded, what the new state does not set
    // returns to its initial value; a name without a state changes no value.
    virtual void SetCurrentState(const AsciiString& name);
    void ApplyCurrentState();
    const AsciiString& GetCurrentStateName() const { return m_currentStateName.GetValue(); }
    const SmartPtr<Lattice::ComponentState>& GetCurrentState() const { return m_currentState; }
    static const AsciiString& GetStateNameDefault();
    // Tells a connected editor that wants state changes the component's new state (this program
    // connects none).
    void NotifyEditorOfStateChange();

    // Reset: animations stop and every value of the subtree returns to its initial value.
    void ResetComponent();
    // False when the component has no such property.
    bool ResetProperty(const AsciiString& name);

    // FinalLoad (Lattice::LoadContentFlags): finishes loading what the flags reach; the text
    // components met on the way finish last, largest font first.
    void FinalLoad() { FinalLoad(Lattice::LoadContentFlags::All); }
    void FinalLoad(int flags);
    virtual void FinalLoad(int flags, std::vector<Component*>& texts);
    // Screen loading runs it on every component of a new tree once the tree is built, on the
    // loading worker for an asynchronous load: the place for a widget's slow preparation (files,
    // textures). The base has nothing to prepare.
    virtual void InitAsync() {}
    // A text component's last step of FinalLoad.
    virtual void FinishFinalLoad(int) {}

    bool GetMadeFromPrefab() const { return m_madeFromPrefab == 1; }
    void SetMadeFromPrefab(bool value) { m_madeFromPrefab = value ? 1 : 0; }

protected:
    // Derived types enter their own events after Component's.
    void AddEvent(const UIEventName& name, UIEventBase* event);
    // Positioned components mark their cached transform and clipping stale; the update clears them.
    void MarkTransformChanged() { m_transformChanged = 1; }
    void SetCachedBoundsValid(bool valid) { m_cachedBoundsValid = valid ? 1 : 0; }
    // Input flags the scrolling widgets set (see the getters).
    void SetReceivesOthersTouchMoves(bool value) { m_receivesOthersTouchMoves = value ? 1 : 0; }
    void SetReceivesObscuredTouchDown(bool value) { m_receivesObscuredTouchDown = value ? 1 : 0; }
    void SetReceivesObscuredKeyPressed(bool value) { m_receivesObscuredKeyPressed = value ? 1 : 0; }

private:
    friend class Lattice::AnimationFinishedDeferredEvent;

    static Component* ReplaceWithType(Component* component, const UIComponentTypeInfo& type);
    void RegisterEvents();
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
    SmartPtr<Lattice::DataSourceComponentBinding> m_dataBindings;
    Lattice::DataSourceDependencies m_dataSourceReferences;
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
    // The "dataname" entry, when the component has one, bound as loading finishes.
    const UIPropertyMapEntryGeneric* m_dataName = nullptr;
    UIEventMap m_events;
    int32_t m_transformChanged = 1;
    int32_t m_transformChangeTag = 1;
    int32_t m_parentTransformChangeTag = 1;
    int32_t m_clippingChanged = 1;
    int32_t m_clippingChangeTag = 1;
    int32_t m_parentClippingChangeTag = 1;
    int m_bHasFocus = 0;
    int m_receivesOthersTouchMoves = 0;
    int m_receivesObscuredTouchDown = 0;
    int m_receivesObscuredKeyPressed = 0;
    int32_t m_effectiveUpdateMask = -1;
    int32_t m_effectiveAnimationUpdateMask = -1;
    int32_t m_resolvedDrawLayer = -1;
    mutable AsciiString m_cachedPathFromRoot;
    Lattice::AnimationPtrMap m_animations;
    std::vector<UIAnimation*> m_playingAnimations;
    Lattice::UIIDStringValueMapCaseInsensitive<AnimationCallbackList*, Lattice::Internal::AnimationNameTable>
        m_animationCallbacks;
    AnimationCallbackList m_animationFinished;
    float m_animationSpeedFactor = 1.0f;
    float m_animationSpeedFactorInherited = 1.0f;
    AsciiString m_finishedAnimationName;
    int m_firstUpdatePending = 1;
    int m_enabledFirstUpdatePending = 1;
    Component* m_parent = nullptr;
    int m_containsBlockingComponent = 0;
    int64_t m_lastUpdatedFrame = -1;
    WeakPtr<Lattice::Internal::ComponentModifyTicket> m_modifyTicket;
    WeakPtr<Lattice::Internal::ComponentEventSuspension> m_eventSuspension;
    uint32_t m_guardEvents = c_guardEvents;
    PropertyChangedEvent m_onPropertyChangedEvent{this};
    AnimationFinishedEvent m_onAnimationFinishedEvent{this};
    ComponentEvent m_onFinishedLoadingEvent{this};
    ComponentEvent m_onBeforeResetEvent{this};
    ComponentEvent m_onResetEvent{this};
    TouchEvent m_onTouchDownEvent{this};
    TouchEvent m_onTouchDownObscuredEvent{this};
    TouchEvent m_onTouchDownOutsideEvent{this};
    TouchEvent m_onTouchUpEvent{this};
    TouchEvent m_onTouchUpHeldOutsideEvent{this};
    TouchEvent m_onTouchMovedEvent{this};
    TouchEvent m_onTouchMovedOutsideEvent{this};
    ComponentEvent m_onFocusLostEvent{this};
    ComponentEvent m_onFocusGainedEvent{this};
    UpdateEvent m_onFirstUpdateEvent{this};
    UpdateEvent m_onEnabledFirstUpdateEvent{this};
    MultiTouchEvent m_onMultiTouchDownEvent{this};
    MultiTouchEvent m_onMultiTouchMovedEvent{this};
    MultiTouchEvent m_onMultiTouchUpEvent{this};
    KeyPressedEvent m_keyPressedEvent{this};
    // Loading (component_loading.cpp).
    void CloneLoadedDataInto(Component& clone) const;
    ComponentInstantiationDefinition* m_loadedData = nullptr;
    int m_madeFromPrefab = 0;
    StateMap m_states;
    Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault> m_currentStateName;
    SmartPtr<Lattice::ComponentState> m_currentState;
    uint32_t m_guardTail = c_guardTail;

    friend class ComponentTestAccess;
    // The manager's update walk folds each child's per-frame values into its parent.
    friend class UserInterfaceManager;
};
} // namespace Plinth
