#pragma once

#include "engine/core/delegate.h"
#include "engine/core/vector.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"
#include "engine/ui/core/ui_event.h"
#include "engine/ui/core/ui_message.h"

#include <vector>

namespace Plinth
{
namespace UIScaleToViewportMode
{
// How a screen's workspace is scaled onto the screen; names match without regard to case, and
// Invalid scales as Scale does.
enum UIScaleToViewportMode : int
{
    Invalid = -1,
    None = 0,
    KeepAspect = 1,
    ScaleX = 2,
    ScaleY = 3,
    Scale = 4,
};
UIScaleToViewportMode Deserialize(const AsciiString& name);
// The scale for a screen of size (screenW, screenH) showing a workspace of (workW, workH).
_Vector2<float> GetScale(UIScaleToViewportMode mode, const _Vector2<float>& screen, const _Vector2<float>& workspace);
} // namespace UIScaleToViewportMode

// What runs when a screen's transition ends: a delegate taking the screen and the parameters a
// script handed over (a transition to another screen carries the two screen names).
class ComponentScreenTransitionDelegate
{
public:
    using Param = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using Params = std::vector<Param>;
    using Function = Delegate<void(ComponentScreen*, const Params&)>;

    static const ComponentScreenTransitionDelegate Empty;
    // Asks the manager to remove the screen it is given.
    static const ComponentScreenTransitionDelegate RemoveScreen;

    ComponentScreenTransitionDelegate() = default;
    explicit ComponentScreenTransitionDelegate(const Function& function, const Params& params = Params())
        : m_function(function), m_params(params)
    {
    }

    bool IsNull() const { return m_function == Function(); }
    void Call(ComponentScreen* screen) const
    {
        if (!IsNull())
            m_function.Call(screen, m_params);
    }
    const Params& GetParams() const { return m_params; }

private:
    Function m_function;
    Params m_params;
};

// The root component of every screen, with its behaviour: the base transform that maps the
// workspace into the safe zone, animated transitions in and out with their completion delegates,
// and the screen-level events. Every "ComponentScreen" built by name is one of these once the
// widgets are installed; it carries the record's type, so it is a ComponentScreen to everyone.
class ComponentScreenWidget : public ComponentScreen
{
public:
    using ScreenEvent = UIEvent<ComponentScreen*>;

    ComponentScreenWidget();
    ~ComponentScreenWidget() override;

    static ComponentScreen* Create();

    // Overrides of the entity, the component and the screen record.
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    bool GetBlocksInputFromGame() const override { return m_blocksInputFromGame->GetValue(); }
    // Its own layer, else the manager's default screen layer.
    int GetDrawLayer() const override;
    void InvalidateLayout() override { m_layoutDone = false; }
    void FirstUpdate() override;
    void EnabledFirstUpdate() override;
    bool IsTransitioningIn() const override { return m_transitioningIn; }
    bool IsTransitioningOut() const override { return m_transitioningOut; }
    bool HasTransitionBehaviour() const override { return true; }
    void TransitionOut(bool removeWhenFinished) override;
    void SetWorkspaceSize(const _Vector2<float>& size) override;
    void FireScreenRemovedEvent() override { m_onScreenRemoved.Raise(this); }
    // The screen runs its own step instead of the component's.
    void Update(float dt) override;
    // The tree sees the base transform as the screen's local and absolute transform.
    const UIComponentTransform& GetLocalTransform() const override { return m_absoluteTransform; }
    const UIComponentTransform& GetAbsoluteTransform() const override { return m_absoluteTransform; }
    bool IsAbsoluteTransformInvertible() const override;
    const UIComponentTransform& GetAbsoluteTransformInverse() const override;
    UIComponentTransform CalculateAbsoluteTransform() const override;
    // Disabled or outside the active update mask, it blocks nothing; with "blocksinputfromgame" it
    // blocks everywhere; otherwise only its children can.
    bool PointInsideBlockingComponent(const _Vector2<float>& point, const Component** out = nullptr) const override;

    // The frame step of a screen: the base transform when it is dirty or the safe zone moved, the
    // transition, the layout when invalidated, the bound handle, the disabled children's data. It
    // stands in for the component's Update (the screen does not run the base one).
    void UpdateScreen(float dt);
    // Binds the task "gameTask" names, asked of the game every update; empty or "< use default >"
    // (any case) leaves the link as it is, and a name the game does not know detaches.
    void UpdateParentGameTask();
    // The children's percentages, then their anchors, then docking, inside the screen's client
    // bounds; UpdateLayout runs it only while the layout is invalid.
    void PerformLayout() override;
    void UpdateLayout() override
    {
        if (!m_layoutDone)
            PerformLayout();
    }
    // Both (0, 0, client width, client height): the workspace as the base transform scales it.
    PlinthRectangleT<float> GetClientBounds() const override;
    PlinthRectangleT<float> GetClientSpaceLayoutBounds() const override { return GetClientBounds(); }
    void GetPlaceholderAnimationNames(std::vector<AsciiString>& names) const;

    // Transitions.
    void TransitionIn(const ComponentScreenTransitionDelegate& onFinished);
    void TransitionOut() { TransitionOut(ComponentScreenTransitionDelegate::Empty); }
    void TransitionOut(const Delegate<void(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&)>& d)
    {
        TransitionOut(ComponentScreenTransitionDelegate(d));
    }
    template <typename T>
    void TransitionOut(T* object, void (T::*method)(ComponentScreen*, const ComponentScreenTransitionDelegate::Params&))
    {
        TransitionOut(ComponentScreenTransitionDelegate::Function(object, method));
    }
    void TransitionOut(const ComponentScreenTransitionDelegate& onFinished);
    void StopTransitionIn();
    void StopTransitionOut();
    void UpdateTransition(float dt);
    float GetTransitionClock() const { return m_transitionClock; }
    const _Vector3<float>& GetTransitionTranslation() const { return m_translation; }
    const _Vector3<float>& GetTransitionScale() const { return m_scale; }

    // Size, scale and safe zone. Rectangles are (left, top, right, bottom) in device pixels. The base
    // transform is the screen's absolute (and local) transform: position at the safe zone's corner,
    // scale from the scale mode, and the transition's zoom or sweep on top while one runs.
    void GetScreenSafeZoneBounds(float out[4]) const;
    _Vector2<float> GetScreenSize() const;
    _Vector2<float> GetScreenToViewportScale() const;
    _Vector2<float> GetScreenClientSize() const;
    // The client rectangle, whose (0, 0) is the workspace's top-left corner: (0, 0, client width,
    // client height) less the workspace offset.
    void GetScreenClientBounds(float out[4]) const;
    // Where the workspace's top-left corner lies in the client rectangle: a keep-aspect screen
    // centres its workspace across a display wider than it; (0, 0) otherwise.
    _Vector2<float> GetWorkspaceOffset() const;
    void UpdateBaseTransform();
    // The safe-zone rectangle as four corners, top-left first, clockwise: what clips every touch
    // on the screen.
    const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const override { return m_clippingHull; }
    bool IsBaseTransformDirty() const { return m_baseTransformDirty; }
    bool IsLayoutDone() const { return m_layoutDone; }

    // Events: the manager's announcements first, then the screen's own.
    void FireScreenLoadedEvent();
    void FireScreenEnableChangedEvent();
    void FireScreenDisplayedEvent();
    void FireScreenEnabledEvent();
    void FireTransitionInCompleteEvent();
    void FireTransitionOutCompleteEvent();

    ScreenEvent& GetOnScreenLoadedEvent() { return m_onScreenLoaded; }
    ScreenEvent& GetOnScreenDisplayedEvent() { return m_onScreenDisplayed; }
    ScreenEvent& GetOnScreenRemovedEvent() { return m_onScreenRemoved; }
    ScreenEvent& GetOnScreenEnabledEvent() { return m_onScreenEnabled; }
    ScreenEvent& GetOnScreenDisabledEvent() { return m_onScreenDisabled; }
    ScreenEvent& GetOnScreenTransitionOutBeginEvent() { return m_onScreenTransitionOutBegin; }
    ScreenEvent& GetOnScreenTransitionInCompleteEvent() { return m_onScreenTransitionInComplete; }

private:
    void ParseTransitionIn();
    void ParseTransitionOut();
    // The transition in or out: both run between the screen shown and hidden, from where the other
    // direction had got to.
    void StartTransition(bool in, const ComponentScreenTransitionDelegate& onFinished);
    void AdvanceChangeTags();
    float ClockFromOtherDirection(float otherClock, float otherTime, float ownTime) const;

    // Map-only properties: the manager and the text components read them by name.
    UIPropertyMapEntry<int>* m_screenPriority = nullptr;
    UIPropertyMapEntry<AsciiString>* m_stringTable = nullptr;
    UIPropertyMapEntry<bool>* m_blocksInputFromGame = nullptr;
    UIPropertyMapEntry<bool>* m_maintainViewportHeight = nullptr;
    UIPropertyMapEntry<bool>* m_maintainViewportWidth = nullptr;
    UIPropertyMapEntry<bool>* m_autoFinalLoad = nullptr;
    UIProperty<AsciiString> m_transitionIn;
    UIProperty<float> m_transitionInTime;
    UIProperty<AsciiString> m_transitionInLerp;
    UIProperty<AsciiString> m_transitionInAnimation;
    UIProperty<AsciiString> m_transitionOut;
    UIProperty<float> m_transitionOutTime;
    UIProperty<AsciiString> m_transitionOutLerp;
    UIProperty<AsciiString> m_transitionOutAnimation;
    UIProperty<AsciiString> m_scaleToViewportMode;
    UIProperty<bool> m_ignoreSafeZoning;
    UIProperty<AsciiString> m_gameTask;

    ScreenEvent m_onScreenLoaded{this};
    ScreenEvent m_onScreenDisplayed{this};
    ScreenEvent m_onScreenRemoved{this};
    ScreenEvent m_onScreenEnabled{this};
    ScreenEvent m_onScreenDisabled{this};
    ScreenEvent m_onScreenTransitionOutBegin{this};
    ScreenEvent m_onScreenTransitionInComplete{this};

    // The base transform, with the transition's zoom or sweep on it while one runs: what the tree
    // reads as the screen's local and absolute transform.
    UIComponentTransform m_absoluteTransform;
    mutable bool m_inverseDirty = true;
    mutable bool m_invertible = true;
    mutable UIComponentTransform m_inverse;
    Lattice::Clipping::UIConvexHull m_clippingHull;
    float m_cachedSafeZone[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    bool m_baseTransformDirty = true;
    bool m_transitioningIn = false;
    bool m_transitioningOut = false;
    float m_transitionClock = 0.0f;
    UIScreenTransition::UIScreenTransition m_transitionInKind = UIScreenTransition::None;
    UIAnimationLerp::UIAnimationLerp m_transitionInEasing = UIAnimationLerp::EaseOutEaseIn;
    UIScreenTransition::UIScreenTransition m_transitionOutKind = UIScreenTransition::None;
    UIAnimationLerp::UIAnimationLerp m_transitionOutEasing = UIAnimationLerp::EaseOutEaseIn;
    bool m_animateTranslation = false;
    bool m_animateScale = false;
    bool m_animateRotation = false;
    _Vector3<float> m_translation{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_scale{1.0f, 1.0f, 1.0f};
    _Vector3<float> m_rotation{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_translationStart{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_scaleStart{1.0f, 1.0f, 1.0f};
    _Vector3<float> m_rotationStart{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_translationEnd{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_scaleEnd{1.0f, 1.0f, 1.0f};
    _Vector3<float> m_rotationEnd{0.0f, 0.0f, 0.0f};
    float m_transitionOutDuration = 0.0f;
    float m_transitionInDuration = 0.0f;
    ComponentScreenTransitionDelegate m_pendingTransitionOut;
    ComponentScreenTransitionDelegate m_pendingTransitionIn;
    bool m_displayPending = true;
    UIScaleToViewportMode::UIScaleToViewportMode m_scaleMode = UIScaleToViewportMode::Scale;
    bool m_layoutDone = false;
};

// The modal screen: while an enabled dialog is among the screens, only it updates and dialogs draw
// above the rest. It adds nothing to the screen; its type is the signal.
class ComponentScreenDialog : public ComponentScreenWidget
{
public:
    static UIComponentTypeInfo TypeInfo;

    ComponentScreenDialog() = default;
    ~ComponentScreenDialog() override = default;

    bool IsDialog() const override { return true; }
};
} // namespace Plinth
