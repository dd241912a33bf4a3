/*
 * Drives one UI screen through its life: property changes are parsed into cached enums, each frame
 * maps the workspace into the safe zone, and transitions in and out are blended on top of that
 * mapping. UpdateScreen sets the order, with the base transform first, then the transition, then
 * the layout, then the bound handle. The transform, the transition clock and the dirty flags are
 * shared state: UpdateBaseTransform rewrites the transform from scratch, and UpdateTransition must
 * call it before applying its own motion. Both directions share one clock, so starting one stops
 * the other. Enabling a screen starts its transition in, and the end of a transition out disables
 * it.
 */
#include "engine/ui/widgets/component_screen_widget.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_docking.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/ui_screen.h"

#include <algorithm>

namespace Plinth
{
namespace UIScaleToViewportMode
{
UIScaleToViewportMode Deserialize(const AsciiString& name)
{
    // The position in this table is the enum value, so the order must follow UIScaleToViewportMode
    // from None = 0 to Scale = 4. For example "scalex" matches index 2 and gives ScaleX.
    static const char* const c_names[] = {"None", "KeepAspect", "ScaleX", "ScaleY", "Scale"};
    for (int i = 0; i < 5; ++i)
    {
        if (name.EqualsI(AsciiString(c_names[i])))
            return static_cast<UIScaleToViewportMode>(i);
    }
    return Invalid;
}

// With a screen of 2400 x 1200 and a workspace of 800 x 600, sx is 3 and sy is 2. KeepAspect then
// gives (2, 2), ScaleX (3, 3), ScaleY (2, 2) and Scale (3, 2). KeepAspect takes the smaller factor
// so that the whole workspace still fits.
_Vector2<float> GetScale(UIScaleToViewportMode mode, const _Vector2<float>& screen, const _Vector2<float>& workspace)
{
    const float sx = screen.x / workspace.x;
    const float sy = screen.y / workspace.y;
    switch (mode)
    {
    case None:
        return _Vector2<float>(1.0f, 1.0f);
    case KeepAspect:
    {
        const float s = std::min(sx, sy);
        return _Vector2<float>(s, s);
    }
    case ScaleX:
        return _Vector2<float>(sx, sx);
    case ScaleY:
        return _Vector2<float>(sy, sy);
    case Scale:
    case Invalid:
    default:
        return _Vector2<float>(sx, sy);
    }
}
} // namespace UIScaleToViewportMode

namespace
{
void RemoveScreenNow(ComponentScreen* screen, const ComponentScreenTransitionDelegate::Params&)
{
    // Delayed to the manager's next update: the completion runs inside the screen's own transition
    // step, which must not see the screen destroyed under it.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (screen != nullptr && manager != nullptr)
        manager->RemoveScreenDelayed(screen->GetId());
}

// Hands back the map's entry so the screen can read the value through a pointer instead of a
// lookup by name. OnPropertyChanged also recognises a property by comparing these pointers.
template <typename T>
UIPropertyMapEntry<T>* MapOnlyProperty(Component& component, const char* name, const T& value)
{
    UIPropertyMapEntry<T>* entry = nullptr;
    component.GetPropertyMap().SetProperty<T>(UIPropertyMapEntryGeneric::Name(name), value, &entry);
    return entry;
}

template <typename T>
T ValueOr(const UIPropertyMapEntry<T>* entry, const T& fallback)
{
    return entry ? entry->GetValue() : fallback;
}

// The factor is not limited here, so a value outside 0 to 1 runs past the ends. From -2400 to 0
// with a factor of 0.25 the result is -1800.
_Vector3<float> Lerp(const _Vector3<float>& a, const _Vector3<float>& b, float f)
{
    return a + (b - a) * f;
}
} // namespace

// Holds a default function, which is what IsNull tests for, so calling it does nothing and
// StartTransition can tell that no completion was asked for.
const ComponentScreenTransitionDelegate ComponentScreenTransitionDelegate::Empty;
const ComponentScreenTransitionDelegate ComponentScreenTransitionDelegate::RemoveScreen{
    ComponentScreenTransitionDelegate::Function(&RemoveScreenNow)};

// The text defaults below have counterparts in the header: the parsed kind, easing and scale mode
// start as None, EaseOutEaseIn and Scale. A default changed in one place has to be changed in the
// other.
ComponentScreenWidget::ComponentScreenWidget()
{
    m_screenPriority = MapOnlyProperty<int>(*this, "screenPriority", 0);
    m_stringTable = MapOnlyProperty<AsciiString>(*this, "stringtable", AsciiString());
    m_blocksInputFromGame = MapOnlyProperty<bool>(*this, "blocksinputfromgame", false);
    m_maintainViewportHeight = MapOnlyProperty<bool>(*this, "maintainViewportHeight", false);
    m_maintainViewportWidth = MapOnlyProperty<bool>(*this, "maintainViewportWidth", false);
    m_autoFinalLoad = MapOnlyProperty<bool>(*this, "autoFinalLoad", false);
    using Name = UIPropertyMapEntryGeneric::Name;
    m_transitionIn.Init(this, Name("transitionIn"), AsciiString("none"));
    m_transitionInTime.Init(this, Name("transitionInTime"), 0.0f);
    m_transitionInLerp.Init(this, Name("transitionInLerp"), AsciiString("EaseOutEaseIn"));
    m_transitionInAnimation.Init(this, Name("transitionInAnimation"), AsciiString("TransitionIn"));
    m_transitionOut.Init(this, Name("transitionOut"), AsciiString("none"));
    m_transitionOutTime.Init(this, Name("transitionOutTime"), 0.0f);
    m_transitionOutLerp.Init(this, Name("transitionOutLerp"), AsciiString("EaseOutEaseIn"));
    m_transitionOutAnimation.Init(this, Name("transitionOutAnimation"), AsciiString("TransitionOut"));
    m_scaleToViewportMode.Init(this, Name("scaleToViewportMode"), AsciiString("Scale"));
    m_ignoreSafeZoning.Init(this, Name("ignoreSafeZoning"), false);
    m_gameTask.Init(this, Name("gameTask"), AsciiString());

    // The events are registered by the address of a member, under the names by which they can be
    // looked up.
    AddEvent(UIEventName("OnScreenLoaded"), &m_onScreenLoaded);
    AddEvent(UIEventName("OnScreenDisplayed"), &m_onScreenDisplayed);
    AddEvent(UIEventName("OnScreenRemoved"), &m_onScreenRemoved);
    AddEvent(UIEventName("OnScreenEnabled"), &m_onScreenEnabled);
    AddEvent(UIEventName("OnScreenDisabled"), &m_onScreenDisabled);
    AddEvent(UIEventName("OnScreenTransitionOutBegin"), &m_onScreenTransitionOutBegin);
    AddEvent(UIEventName("OnScreenTransitionInComplete"), &m_onScreenTransitionInComplete);
}

ComponentScreenWidget::~ComponentScreenWidget()
{
    // The handle takes its callbacks back before the screen's list deletes what it holds.
    NotifyCallbacksGoing();
    // The game task link and the handle are dealt with in the destructor's body, while the
    // screen's own members still exist.
    SetIGameTask(nullptr);
    if (Lattice::UIScreen* handle = GetScreenInterfacePtr())
        handle->OnScreenDeleted(this);
}

int ComponentScreenWidget::GetDrawLayer() const
{
    const int own = ComponentScreen::GetDrawLayer();
    // -1 stands for a screen without a layer of its own. It is also what comes back when there is
    // no manager to supply the default.
    if (own != -1)
        return own;
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager != nullptr ? manager->GetDefaultScreenDrawLayer() : own;
}

ComponentScreen* ComponentScreenWidget::Create()
{
    return GameCore::CreateEntity<ComponentScreenWidget>();
}

// --- Properties, loading and enabling ---------------------------------------------------------------

void ComponentScreenWidget::OnFinishedLoading()
{
    ComponentScreen::OnFinishedLoading();
    // Loaded is announced before the enabled state. OnPropertyChanged holds back enable events
    // until loading has finished, so the second call here reports the state the screen was loaded
    // with.
    FireScreenLoadedEvent();
    FireScreenEnableChangedEvent();
}

void ComponentScreenWidget::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentScreen::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    // Entries are matched by identity, not by name. Before loading has finished an enable change
    // is passed over here, because OnFinishedLoading announces the final state once.
    if (entry == GetEnabledEntry())
    {
        if (GetFinishedLoading())
            FireScreenEnableChangedEvent();
    }
    else if (entry == m_maintainViewportWidth || entry == m_maintainViewportHeight)
    {
        AdvanceTransformChangeTag();
    }
    else if (entry == m_transitionIn.GetEntry() || entry == m_transitionInLerp.GetEntry())
    {
        // Kind and easing are parsed when the text changes, so the frame step compares no strings.
        // The two time properties need no branch because they are read from the property whenever
        // they are used.
        ParseTransitionIn();
    }
    else if (entry == m_transitionOut.GetEntry() || entry == m_transitionOutLerp.GetEntry())
    {
        ParseTransitionOut();
    }
    else if (entry == m_scaleToViewportMode.GetEntry())
    {
        // The scale mode feeds both the scale and the workspace offset, so the transform is marked
        // dirty and rebuilt by the next UpdateScreen rather than at once.
        m_scaleMode = UIScaleToViewportMode::Deserialize(m_scaleToViewportMode.GetValue());
        m_baseTransformDirty = true;
    }
    else if (entry == m_ignoreSafeZoning.GetEntry())
    {
        m_baseTransformDirty = true;
    }
    else if (entry == m_stringTable && GetFinishedLoading())
    {
        // The texts of the screen resolve against its table: each looks its key up again, the
        // screen first, then its subtree depth-first.
        for (Component* c = this; c != nullptr; c = c->GetIterateNext(this))
            c->DisplayLanguageChanged();
    }
}

// The kind is read only when a transition starts, while the easing is read on each step. A change
// during a running transition therefore alters its easing at once but its kind only the next time.
void ComponentScreenWidget::ParseTransitionIn()
{
    m_transitionInKind =
        static_cast<UIScreenTransition::UIScreenTransition>(UIScreenTransition::Deserialize(m_transitionIn.GetValue()._GetPtr()));
    m_transitionInEasing = UIAnimationLerp::Deserialize(m_transitionInLerp.GetValue());
}

void ComponentScreenWidget::ParseTransitionOut()
{
    m_transitionOutKind = static_cast<UIScreenTransition::UIScreenTransition>(
        UIScreenTransition::Deserialize(m_transitionOut.GetValue()._GetPtr()));
    m_transitionOutEasing = UIAnimationLerp::Deserialize(m_transitionOutLerp.GetValue());
}

void ComponentScreenWidget::FirstUpdate()
{
    ComponentScreen::FirstUpdate();
    if (ValueOr<bool>(m_autoFinalLoad, false))
        FinalLoad();
    m_baseTransformDirty = true;
}

void ComponentScreenWidget::EnabledFirstUpdate()
{
    ComponentScreen::EnabledFirstUpdate();
    m_baseTransformDirty = true;
    // The rebuild of the transform would invalidate the layout too, but only at the next frame
    // step. Doing it here lets an UpdateLayout call that comes earlier lay the children out again.
    InvalidateLayout();
}

void ComponentScreenWidget::SetWorkspaceSize(const _Vector2<float>& size)
{
    // This is held as a reference, so the comparison has to come before the base class stores the
    // new size. Setting an unchanged size does not mark the transform dirty.
    const _Vector2<float>& old = GetWorkspaceSize();
    if (old.x != size.x || old.y != size.y)
        m_baseTransformDirty = true;
    ComponentScreen::SetWorkspaceSize(size);
}

// Appends to the list without clearing it, the name for the way in first.
void ComponentScreenWidget::GetPlaceholderAnimationNames(std::vector<AsciiString>& names) const
{
    names.push_back(m_transitionInAnimation.GetValue());
    names.push_back(m_transitionOutAnimation.GetValue());
}

// --- Size, scale and the base transform ---------------------------------------------------------------

void ComponentScreenWidget::GetScreenSafeZoneBounds(float out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    // Left and top keep the zeros written above, so the rectangle becomes the full viewport, for
    // example (0, 0, 2400, 1200).
    if (m_ignoreSafeZoning.GetValue())
    {
        out[2] = manager->GetViewportSize()[0];
        out[3] = manager->GetViewportSize()[1];
        return;
    }
    std::copy(manager->GetScreenSafeZoneBounds(), manager->GetScreenSafeZoneBounds() + 4, out);
}

_Vector2<float> ComponentScreenWidget::GetScreenSize() const
{
    float r[4];
    GetScreenSafeZoneBounds(r);
    return _Vector2<float>(r[2] - r[0], r[3] - r[1]);
}

_Vector2<float> ComponentScreenWidget::GetScreenToViewportScale() const
{
    return UIScaleToViewportMode::GetScale(m_scaleMode, GetScreenSize(), GetWorkspaceSize());
}

// The screen's size measured in workspace units. A 2400 x 1200 screen showing an 800 x 600
// workspace has a client size of 1200 x 600 with KeepAspect (scale 2) and 800 x 600 with Scale
// (scale 3 by 2).
_Vector2<float> ComponentScreenWidget::GetScreenClientSize() const
{
    const _Vector2<float> size = GetScreenSize();
    const _Vector2<float> scale = GetScreenToViewportScale();
    return _Vector2<float>(size.x / scale.x, size.y / scale.y);
}

_Vector2<float> ComponentScreenWidget::GetWorkspaceOffset() const
{
    // A screen that keeps its aspect on a display wider than its workspace has room left over
    // across: its workspace sits in the middle of it, so what the file places without anchors is
    // centred, while anchored edges still reach the display's edges. Room left over below (a
    // taller display) stays below, where the screens' files expect it: their tops keep to the
    // display's top.
    if (m_scaleMode != UIScaleToViewportMode::KeepAspect)
        return _Vector2<float>(0.0f, 0.0f);
    const float client = GetScreenClientSize().x;
    const float workspace = GetWorkspaceSize().x;
    // A client 1200 wide with a workspace 800 wide gives an offset of 200 workspace units. Where
    // the width is the limiting side the two widths are equal in principle, and the lower bound of
    // 0 stops rounding from producing a small negative offset.
    return _Vector2<float>(workspace > 0.0f ? std::max(client - workspace, 0.0f) * 0.5f : 0.0f, 0.0f);
}

// Shifts the client rectangle so that the workspace's corner is its origin. A client of 1200 x 600
// with an offset of 200 gives (-200, 0, 1000, 600), so children anchored to the left edge start at
// -200.
void ComponentScreenWidget::GetScreenClientBounds(float out[4]) const
{
    const _Vector2<float> client = GetScreenClientSize();
    const _Vector2<float> offset = GetWorkspaceOffset();
    out[0] = -offset.x;
    out[1] = -offset.y;
    out[2] = client.x - offset.x;
    out[3] = client.y - offset.y;
}

void ComponentScreenWidget::AdvanceChangeTags()
{
    AdvanceTransformChangeTag();
    AdvanceClippingChangeTag();
}

// Builds the transform from nothing, which also drops whatever a transition had added to it. The
// offset is in workspace units and is scaled to pixels before the safe zone's corner is added: an
// offset of 200 at scale 2 with the corner at 0 puts the origin at 400.
void ComponentScreenWidget::UpdateBaseTransform()
{
    const _Vector2<float> s = GetScreenToViewportScale();
    const _Vector2<float> offset = GetWorkspaceOffset();
    float r[4];
    GetScreenSafeZoneBounds(r);
    m_absoluteTransform.SetPosRotScale(_Vector3<float>(r[0] + offset.x * s.x, r[1] + offset.y * s.y, 0.0f), 0.0f,
                                       _Vector3<float>(s.x, s.y, 1.0f));
    AdvanceChangeTags();
    // The inverse is only marked stale here and is worked out when somebody asks for it.
    m_inverseDirty = true;
    // The hull is the plain safe zone, without the workspace offset or a transition's motion, so
    // it stays put while the screen sweeps or zooms.
    Lattice::Clipping::SetConvexHullFromRectangle(PlinthRectangleT<float>(r[0], r[1], r[2], r[3]), m_clippingHull);
    std::copy(r, r + 4, m_cachedSafeZone);
    m_baseTransformDirty = false;
    // A running transition comes through here on each step, so the layout is also redone in each
    // of those frames.
    InvalidateLayout();
}

// Computes the inverse on first use after a change and keeps it in mutable members.
// IsAbsoluteTransformInvertible tells whether the inverse could be formed, so ask it before
// relying on the result.
const UIComponentTransform& ComponentScreenWidget::GetAbsoluteTransformInverse() const
{
    if (m_inverseDirty)
    {
        m_invertible = UIComponentTransform::TryGetInverse(m_absoluteTransform, m_inverse);
        m_inverseDirty = false;
    }
    return m_inverse;
}

bool ComponentScreenWidget::IsAbsoluteTransformInvertible() const
{
    // Called for its side effect: it refreshes m_invertible when the transform has changed since
    // the last query.
    GetAbsoluteTransformInverse();
    return m_invertible;
}

// Works from the current sizes and changes no cached state. Unlike the stored transform, the
// result contains neither the safe zone's corner nor the motion of a transition.
UIComponentTransform ComponentScreenWidget::CalculateAbsoluteTransform() const
{
    const _Vector2<float> s = GetScreenToViewportScale();
    const _Vector2<float> offset = GetWorkspaceOffset();
    return UIComponentTransform(_Vector3<float>(offset.x * s.x, offset.y * s.y, 0.0f), 0.0f,
                                _Vector3<float>(s.x, s.y, 1.0f));
}

bool ComponentScreenWidget::PointInsideBlockingComponent(const _Vector2<float>& point, const Component** out) const
{
    // The same update-mask test the component applies to input, without its visibility and
    // input-flag conditions: a screen blocks wherever it is enabled and active.
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // Without a manager all groups count as active, so any nonzero update mask passes. With one, a
    // mask of 4 against active groups 3 shares no bit and the screen blocks nothing.
    const uint32_t active = manager ? manager->GetActiveGroupMask() : 0xFFFFFFFFu;
    if (!GetEnabledEntry()->GetValue() || (static_cast<uint32_t>(GetEffectiveUpdateMask()) & active) == 0)
        return false;
    // The point is not tested in this case, and out is left as the caller set it; only the calls
    // to the children below receive it.
    if (GetBlocksInputFromGame())
        return true;
    for (const Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child->PointInsideBlockingComponent(point, out))
            return true;
    }
    return false;
}


void ComponentScreenWidget::PerformLayout()
{
    Lattice::PercentageLayout::LayoutComponent(this);
    Lattice::Anchoring::LayoutComponent(this);
    Lattice::UIDocking::LayoutComponent(this);
    // Set last: the children's writes above invalidate this layout again as they go.
    m_layoutDone = true;
}

PlinthRectangleT<float> ComponentScreenWidget::GetClientBounds() const
{
    float r[4];
    GetScreenClientBounds(r);
    return PlinthRectangleT<float>(r[0], r[1], r[2], r[3]);
}

// --- The frame -----------------------------------------------------------------------------------------

void ComponentScreenWidget::Update(float dt)
{
    UpdateScreen(dt);
}

void ComponentScreenWidget::UpdateParentGameTask()
{
    // Static because this runs in each frame step and the text needs building only once.
    static const AsciiString s_useDefault("< use default >");
    const AsciiString& name = m_gameTask.GetValue();
    if (name.IsEmpty() || name.EqualsI(s_useDefault))
        return;
    SetIGameTask(UserInterfaceManager::FindGameTask(name));
}

void ComponentScreenWidget::UpdateScreen(float dt)
{
    // A completion that removes or destroys the screen must not pull it from under its own step.
    const DeferComponentDeletes deferDeletes;
    UpdateParentGameTask();
    UpdateChangeTags();
    float r[4];
    GetScreenSafeZoneBounds(r);
    // The safe zone is compared with the copy taken at the last rebuild, so a change in the
    // manager's bounds is noticed without a notification. Exact comparison works because the copy
    // is unrounded.
    if (m_baseTransformDirty || r[0] != m_cachedSafeZone[0] || r[1] != m_cachedSafeZone[1] ||
        r[2] != m_cachedSafeZone[2] || r[3] != m_cachedSafeZone[3])
        UpdateBaseTransform();
    // Comes before the layout because it rebuilds the base transform and so invalidates the
    // layout; in the other order the children would be left with an invalid layout at the end of
    // each transition frame.
    UpdateTransition(dt);
    if (!m_layoutDone)
        PerformLayout();
    if (Lattice::UIScreen* handle = GetScreenInterfacePtr())
        handle->Update(dt);
    UpdateDisabledChildrenDataSources();
}

// --- Transitions -----------------------------------------------------------------------------------------

float ComponentScreenWidget::ClockFromOtherDirection(float otherClock, float otherTime, float ownTime) const
{
    // Resume from the point the other direction had reached, so the screen never jumps.
    const float done = otherTime > 0.0f ? otherClock / otherTime : 1.0f;
    // If the other direction had run 0.3 of its 0.4 seconds, it was 0.75 done, so a transition of
    // 0.8 seconds starts with its clock at 0.2. A clock that has run past its time, or a time of
    // zero, counts as fully done and gives 0.
    return ownTime * std::clamp(1.0f - done, 0.0f, 1.0f);
}

void ComponentScreenWidget::TransitionIn(const ComponentScreenTransitionDelegate& onFinished)
{
    // Enabling a loaded screen can come back through OnPropertyChanged and FireScreenEnabledEvent,
    // which start this same transition with the Empty delegate. StartTransition then finds it
    // running and merely puts onFinished in place.
    SetEnabled(true);
    StartTransition(true, onFinished);
}

void ComponentScreenWidget::TransitionOut(bool removeWhenFinished)
{
    TransitionOut(removeWhenFinished ? ComponentScreenTransitionDelegate::RemoveScreen
                                     : ComponentScreenTransitionDelegate::Empty);
}

void ComponentScreenWidget::TransitionOut(const ComponentScreenTransitionDelegate& onFinished)
{
    StartTransition(false, onFinished);
}

// Starts one direction, taking over from the other if that one is running. The order matters: the
// other direction's flag and clock are read before it is stopped and before the shared clock is
// overwritten.
void ComponentScreenWidget::StartTransition(bool in, const ComponentScreenTransitionDelegate& onFinished)
{
    bool& running = in ? m_transitioningIn : m_transitioningOut;
    ComponentScreenTransitionDelegate& pending = in ? m_pendingTransitionIn : m_pendingTransitionOut;
    if (running)
    {
        // A repeated request does not restart the motion. A real completion replaces the pending
        // one, but an empty one leaves it alone, so the Empty delegate passed on enabling cannot
        // wipe out a caller's completion.
        if (!onFinished.IsNull())
            pending = onFinished;
        return;
    }
    pending = onFinished;
    // The returned value is used as the animation's length and takes part in the duration below.
    const float animation = PlayAnimation(in ? m_transitionInAnimation.GetValue() : m_transitionOutAnimation.GetValue(), true);
    const bool wasOther = in ? m_transitioningOut : m_transitioningIn;
    const float otherClock = m_transitionClock;
    // Stopping discards the other direction's completion without calling it. Bringing a screen
    // back in while it is leaving with RemoveScreen pending therefore cancels the removal.
    if (in)
        StopTransitionOut();
    else
        StopTransitionIn();
    running = true;
    const float ownTime = in ? m_transitionInTime.GetValue() : m_transitionOutTime.GetValue();
    const float otherTime = in ? m_transitionOutTime.GetValue() : m_transitionInTime.GetValue();
    m_transitionClock = wasOther ? ClockFromOtherDirection(otherClock, otherTime, ownTime) : 0.0f;
    // A transition runs between the screen hidden (swept off to the left, or zoomed to nothing) and
    // shown; it starts from wherever the other direction had got to, else from its own start.
    float t = 0.0f;
    switch (in ? m_transitionInKind : m_transitionOutKind)
    {
    case UIScreenTransition::Invalid:
    case UIScreenTransition::None:
        // With no motion t stays 0, so the duration is just the length of the animation.
        m_animateTranslation = m_animateScale = m_animateRotation = false;
        break;
    case UIScreenTransition::SweepLeft:
    {
        const _Vector3<float> hidden(-GetScreenSize().x, 0.0f, 0.0f);
        m_animateTranslation = true;
        m_animateScale = m_animateRotation = false;
        // Only a fresh transition in starts from the hidden position. A transition out, or a
        // reversal, starts from the translation stored by the last step.
        m_translationStart = in && !wasOther ? hidden : m_translation;
        m_translationEnd = in ? _Vector3<float>() : hidden;
        // The duration is the larger of this time and the animation's length: a sweep of 0.5
        // seconds with an animation of 0.8 completes only after 0.8.
        t = ownTime;
        break;
    }
    case UIScreenTransition::Zoom:
        m_animateScale = true;
        m_animateTranslation = m_animateRotation = false;
        m_scaleStart = in && !wasOther ? _Vector3<float>() : m_scale;
        m_scaleEnd = in ? _Vector3<float>(1.0f, 1.0f, 1.0f) : _Vector3<float>();
        t = ownTime;
        break;
    }
    (in ? m_transitionInDuration : m_transitionOutDuration) = std::max(t, animation);
    // Raised last, so a listener sees the running flag, clock and duration already set.
    if (!in)
        m_onScreenTransitionOutBegin.Raise(this);
}

// Drops the pending completion without calling it. The clock and the stored translation and scale
// are left as they are, because StartTransition uses them to continue from a reversed transition.
void ComponentScreenWidget::StopTransitionIn()
{
    if (!m_transitioningIn)
        return;
    m_transitioningIn = false;
    m_pendingTransitionIn = ComponentScreenTransitionDelegate::Empty;
}

void ComponentScreenWidget::StopTransitionOut()
{
    if (!m_transitioningOut)
        return;
    m_transitioningOut = false;
    m_pendingTransitionOut = ComponentScreenTransitionDelegate::Empty;
}

void ComponentScreenWidget::UpdateTransition(float dt)
{
    if (!m_transitioningIn && !m_transitioningOut)
        return;
    // A completion that removes or destroys the screen must not pull it from under its own step.
    const DeferComponentDeletes deferDeletes;
    // Resets the transform first; otherwise this step's motion would be multiplied onto the result
    // of the previous frame.
    UpdateBaseTransform();
    const float time = m_transitioningIn ? m_transitionInTime.GetValue() : m_transitionOutTime.GetValue();
    // Also catches a time of zero, so the division by time below is reached only with a positive
    // time. From here on the clock only counts towards the duration, which may be longer because
    // of the animation.
    if (m_transitionClock >= time)
    {
        m_transitionClock += dt;
    }
    else
    {
        _Vector3<float> translation;
        _Vector3<float> scale(1.0f, 1.0f, 1.0f);
        _Vector3<float> rotation;
        const float u = m_transitionClock + dt;
        const UIAnimationLerp::UIAnimationLerp easing = m_transitioningOut ? m_transitionOutEasing : m_transitionInEasing;
        // The last step usually overshoots. With a time of 0.5, a clock of 0.48 and a dt of 0.04
        // the ratio is 1.04 and is cut to 1, so the easing is evaluated at its end.
        const float f = UIAnimationLerp::LerpFactor(easing, std::clamp(u / time, 0.0f, 1.0f));
        if (m_animateTranslation)
            translation = Lerp(m_translationStart, m_translationEnd, f);
        if (m_animateScale)
            scale = Lerp(m_scaleStart, m_scaleEnd, f);
        if (m_animateRotation)
            rotation = Lerp(m_rotationStart, m_rotationEnd, f);
        // A scale of exactly zero would leave the transform without an inverse, so a zoom stops
        // just above it.
        scale.x = std::max(scale.x, 0.0001f);
        scale.y = std::max(scale.y, 0.0001f);
        scale.z = std::max(scale.z, 0.0001f);
        // Kept for the getters and as the starting point if the transition is reversed.
        m_translation = translation;
        m_scale = scale;
        m_rotation = rotation;

        // Zoom and rotation act about the centre of the safe zone; the sweep moves in screen pixels.
        const float cx = (m_cachedSafeZone[0] + m_cachedSafeZone[2]) * 0.5f;
        const float cy = (m_cachedSafeZone[1] + m_cachedSafeZone[3]) * 0.5f;
        UIComponentTransform centred = m_absoluteTransform;
        const float* t = centred.ToMtx44().m;
        // Moves the pivot to the origin for the multiplication, and it is moved back afterwards.
        // With the centre at 1200, an origin at 400 and a zoom of 0.5: 400 - 1200 = -800, halved
        // to -400, plus 1200 gives 800.
        centred.SetTranslation(_Vector3<float>(t[UIComponentTransform::M30] - cx, t[UIComponentTransform::M31] - cy,
                                               t[UIComponentTransform::M32]));
        m_absoluteTransform =
            UIComponentTransform::Multiply(centred, UIComponentTransform(translation, rotation.z, scale));
        const float* moved = m_absoluteTransform.ToMtx44().m;
        m_absoluteTransform.SetTranslation(_Vector3<float>(moved[UIComponentTransform::M30] + cx,
                                                           moved[UIComponentTransform::M31] + cy,
                                                           moved[UIComponentTransform::M32]));
        AdvanceChangeTags();
        m_transitionClock = u;
        m_inverseDirty = true;
    }
    // The comparison is strict, so a transition without time or animation does not finish inside
    // StartTransition but in the first step with a positive dt.
    if (m_transitioningIn && m_transitionClock > m_transitionInDuration)
    {
        // Copied: the completion may start another transition, which replaces the pending one.
        const ComponentScreenTransitionDelegate finished = m_pendingTransitionIn;
        m_pendingTransitionIn = ComponentScreenTransitionDelegate::Empty;
        finished.Call(this);
        // If the completion has started the transition out, the flag is already cleared and this
        // call returns at once, leaving the new transition untouched.
        StopTransitionIn();
        FireTransitionInCompleteEvent();
        AdvanceChangeTags();
    }
    if (m_transitioningOut && m_transitionClock > m_transitionOutDuration)
    {
        FireTransitionOutCompleteEvent();
        StopTransitionOut();
        // A screen that has gone out is left disabled even if nothing removes it, which is why
        // TransitionIn enables it before starting.
        SetEnabled(false);
        AdvanceChangeTags();
    }
}

// --- Events ------------------------------------------------------------------------------------------------

void ComponentScreenWidget::FireScreenLoadedEvent()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onScreenLoaded.Dispatch(this);
    m_onScreenLoaded.Raise(this);
}

void ComponentScreenWidget::FireScreenEnableChangedEvent()
{
    if (GetEnabledEntry()->GetValue())
    {
        // True only until the first display. A screen that is disabled and enabled again announces
        // Enabled again but not Displayed.
        if (m_displayPending)
            FireScreenDisplayedEvent();
        FireScreenEnabledEvent();
        return;
    }
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onScreenDisabled.Dispatch(this);
    m_onScreenDisabled.Raise(this);
}

void ComponentScreenWidget::FireScreenDisplayedEvent()
{
    // Cleared before anyone is told, so a listener that changes the enabled state cannot cause a
    // second Displayed announcement.
    m_displayPending = false;
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onScreenDisplayed.Dispatch(this);
    m_onScreenDisplayed.Raise(this);
}

void ComponentScreenWidget::FireScreenEnabledEvent()
{
    // Started before the announcements, so listeners already see IsTransitioningIn return true.
    TransitionIn(ComponentScreenTransitionDelegate::Empty);
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onScreenEnabled.Dispatch(this);
    m_onScreenEnabled.Raise(this);
}

// Here the screen's own listeners are told before the manager, the reverse of the loaded and
// enabled events. The flag passed to the manager is true for in and false for out.
void ComponentScreenWidget::FireTransitionInCompleteEvent()
{
    m_onScreenTransitionInComplete.Raise(this);
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->FireScreenTransitionComplete(*this, true);
}

void ComponentScreenWidget::FireTransitionOutCompleteEvent()
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->FireScreenTransitionComplete(*this, false);
    // Copied and emptied first: the completion may delete the screen or start a new transition.
    const ComponentScreenTransitionDelegate finished = m_pendingTransitionOut;
    m_pendingTransitionOut = ComponentScreenTransitionDelegate::Empty;
    finished.Call(this);
}

// --- The dialog ------------------------------------------------------------------------------------------------

UIComponentTypeInfo ComponentScreenDialog::TypeInfo(
    "ComponentScreenDialog", GenerateCustomTypeId(), 1, &Component::GetContracts, &ComponentScreen::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentScreenDialog>("ComponentScreenDialog"));
} // namespace Plinth
