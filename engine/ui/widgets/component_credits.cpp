/*
 * Lays numbered pages, cloned from a template, end to end in a scrollable space and moves that
 * space along one axis. A change of numPages goes through OnPropertyChanged to
 * ResizePageArray_Internal, which adds or deletes pages at the end and asks for a new layout.
 * Touch handlers record positions, deal with focus and start a drag; UpdateScrolling, run from
 * Update once loading has finished, turns that into movement and picks the next motion state. In a
 * looped roll each move also invalidates the layout, because PerformLayout is where pages are
 * shifted round.
 */
#include "engine/ui/widgets/component_credits.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_swipie.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Plinth
{
namespace
{
constexpr float c_dragThreshold = 3.5f;
constexpr float c_settled = 0.0001f;

// Asks the current manager at the time of the call. Without a manager no touch counts as held, so
// a running drag turns into a drift.
bool TouchHeld()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager != nullptr && manager->GetPointerTouchInfo().state == 1;
}

// Searches direct children only, ignoring case, and returns the first match; null for a null
// parent or when nothing matches.
Component* DirectChildNamed(const Component* parent, const AsciiString& wanted)
{
    if (parent == nullptr)
        return nullptr;
    for (Component* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (child->GetId().EqualsI(wanted))
            return child;
    }
    return nullptr;
}

// How many whole periods content that has left the view lies beyond it; 0 without a period, so
// a roll and content both without size never wrap.
float WrapShift(float period, float distance)
{
    if (!(period > 0.0f) || !std::isfinite(distance))
        return 0.0f;
    // Truncation leaves content alone until it is a full period out: with a period of 310, a
    // distance of 250 gives 0, 310 gives -310 and 650 gives -620. The small addend catches a
    // positive distance that rounding left just short.
    return -period * std::trunc(distance / period + 0.0001f);
}
} // namespace

UIComponentTypeInfo ComponentCredits::TypeInfo("ComponentCredits", GenerateCustomTypeId(), 1,
                                               &ComponentCredits::GetContracts, &ComponentGenericPageArray::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<ComponentCredits>("ComponentCredits"));

void ComponentCredits::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentCredits::ComponentCredits()
{
    m_numPages.Init(this, UIPropertyMap::Name("numPages"), 0);
    m_autoShowTemplate.Init(this, UIPropertyMap::Name("autoShowTemplate"), true);
    m_draggedMovementDelta.Init(this, UIPropertyMap::Name("draggedMovementDelta"), 0.95f);
    m_outOfBoundsMovementDraggedDelta.Init(this, UIPropertyMap::Name("outOfBoundsMovementDraggedDelta"), 0.8f);
    m_outOfBoundsMovementDriftDelta.Init(this, UIPropertyMap::Name("outOfBoundsMovementDriftDelta"), 0.4f);
    m_driftDelta.Init(this, UIPropertyMap::Name("driftDelta"), 0.65f);
    m_autoScrollEnabled.Init(this, UIPropertyMap::Name("autoScrollEnabled"), false);
    m_autoScrollSpeed.Init(this, UIPropertyMap::Name("autoScrollSpeed"), 10.0f);
    m_contentIsLooped.Init(this, UIPropertyMap::Name("contentIsLooped"), true);
    m_orientationName.Init(this, UIPropertyMap::Name("orientation"), AsciiString("horizontal"));
    m_childrenCodeGenerated.Init(this, UIPropertyMap::Name("childrenCodeGenerated"), false);
    // A drag that starts on a button inside the roll still moves the roll.
    SetReceivesOthersTouchMoves(true);
    SetReceivesObscuredTouchDown(true);
}

int ComponentCredits::GetNumPages() const
{
    return std::max(m_numPages.GetValue(), 0);
}

// Finds the page by name under the pages root, so index 3 needs a child named SwipiePage_3;
// m_pages is not consulted. Null when the root or child is missing.
Component* ComponentCredits::GetPageAt(unsigned int index) const
{
    const Component* root = m_pagesRoot.Get();
    if (root == nullptr)
        return nullptr;
    const std::string name = "SwipiePage_" + std::to_string(index);
    return DirectChildNamed(root, AsciiString(name.c_str()));
}

Component* ComponentCredits::GetPage(int index) const
{
    // A negative index has to be turned away before the cast, which would make 4294967295 of -1.
    return index < 0 ? nullptr : GetPageAt(static_cast<unsigned int>(index));
}

ComponentGenericPage* ComponentCredits::GetGenericPage(int index) const
{
    return TryCast<ComponentGenericPage>(GetPage(index));
}

ComponentGenericPage* ComponentCredits::GetGenericPageAt(unsigned int index) const
{
    return TryCast<ComponentGenericPage>(GetPageAt(index));
}

// Writes the property and leaves the work to OnPropertyChanged. That returns early before loading
// has finished, in which case OnFinishedLoading brings the pages in line with the count.
void ComponentCredits::ResizePageArray(int count)
{
    m_numPages.SetValue(count);
}

void ComponentCredits::RebuildNow()
{
    const int count = GetNumPages();
    ResizePageArray(0);
    ResizePageArray(count);
    InvalidateLayout();
}

void ComponentCredits::SetOrientation(ComponentCreditsOrientation::Type orientation)
{
    if (orientation == m_orientation)
        return;
    // The field is set before the name, because a changed name leads back here through
    // ApplyOrientationName and the equality test above then ends the round trip. None is written
    // as unknown, which reads back as None.
    m_orientation = orientation;
    m_orientationName.SetValue(AsciiString(orientation == ComponentCreditsOrientation::Horizontal ? "Horizontal"
                                           : orientation == ComponentCreditsOrientation::Vertical ? "Vertical"
                                                                                                  : "unknown"));
    InvalidateLayout();
}

void ComponentCredits::ApplyOrientationName()
{
    const AsciiString& name = m_orientationName.GetValue();
    SetOrientation(name.EqualsI(AsciiString("horizontal"))   ? ComponentCreditsOrientation::Horizontal
                   : name.EqualsI(AsciiString("vertical")) ? ComponentCreditsOrientation::Vertical
                                                             : ComponentCreditsOrientation::None);
}

void ComponentCredits::SetOrientedScrollPosition(float value)
{
    SetScrollPosition(IsHorizontal() ? _Vector2<float>(value, 0.0f) : _Vector2<float>(0.0f, value));
}

float ComponentCredits::GetOrientedScrollPosition() const
{
    return Axis(GetScrollPosition());
}

// With a view 100 long and content 250 long, the limits are -150 to 0 for a plain roll and -250 to
// 100 for a looped one, whose ends put the content just outside the view. UpdateScrolling applies
// them to plain rolls only.
float ComponentCredits::GetMaxScrollPos() const
{
    return m_contentIsLooped.GetValue() ? Length(*this) : 0.0f;
}

float ComponentCredits::GetMinScrollPos() const
{
    const ComponentScrollableSpace* space = GetScrollableSpace();
    const float content = space ? Length(*space) : 0.0f;
    return m_contentIsLooped.GetValue() ? -content : Length(*this) - content;
}

// Finds, or where missing creates, the pages root and the template. It can be called repeatedly,
// as a pointer that is already set is left alone.
void ComponentCredits::InitChildPointers()
{
    ComponentGenericPageArray::InitChildPointers();
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    ComponentScrollableSpace* space = GetScrollableSpace();
    if (!m_pagesRoot && space != nullptr)
    {
        Component* root = DirectChildNamed(space, AsciiString("SwipiePagesRoot"));
        if (root == nullptr && manager != nullptr)
            root = manager->CreateComponent<Component>(space, AsciiString("SwipiePagesRoot"));
        else if (root != nullptr && !root->GetIsType(Component::TypeInfo))
            root = ConvertComponentToType<Component>(root);
        if (root != nullptr)
        {
            root->SetCanRename(false);
            root->SetCanDelete(false);
            root->SetEnabled(true);
            m_pagesRoot.Set(root);
        }
    }
    if (!m_pageTemplate)
    {
        Component* found = DirectChildNamed(this, AsciiString("SwipiePageTemplate"));
        ComponentGenericPage* page = nullptr;
        if (found != nullptr)
            page = ConvertComponentToType<ComponentGenericPage>(found);
        else if (manager != nullptr)
            page = TryCast<ComponentGenericPage>(
                manager->CreateComponent(this, AsciiString("ComponentGenericPage"), AsciiString("SwipiePageTemplate")));
        if (page != nullptr)
        {
            page->SetCanRename(false);
            page->SetCanDelete(false);
            page->SetEnabled(false);
            SetPagesParent(page);
            m_pageTemplate.Set(page);
        }
    }
}

// Works at the end of m_pages, so the pages that remain keep their index and name. Going from 5 to
// 3 deletes pages 4 and 3; going back adds 3 and 4.
void ComponentCredits::ResizePageArray_Internal()
{
    const size_t count = static_cast<size_t>(GetNumPages());
    if (m_pages.size() == count)
        return;
    InitChildPointers();
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    while (m_pages.size() > count)
    {
        if (Component* page = m_pages.back()->Get(); page != nullptr && manager != nullptr)
        {
            // Pages are locked against deletion when they are added, so the lock comes off first.
            page->SetCanDelete(true);
            manager->DeleteComponent(page);
        }
        m_pages.pop_back();
    }
    Component* root = m_pagesRoot.Get();
    while (m_pages.size() < count && root != nullptr)
    {
        const int index = static_cast<int>(m_pages.size());
        const std::string name = "SwipiePage_" + std::to_string(index);
        ComponentGenericPage* page = nullptr;
        if (Component* existing = DirectChildNamed(root, AsciiString(name.c_str())))
        {
            page = ConvertComponentToType<ComponentGenericPage>(existing);
        }
        else if (const ComponentGenericPage* source = m_pageTemplate.Get())
        {
            page = TryCast<ComponentGenericPage>(source->Clone());
            if (page != nullptr)
            {
                // The template is locked against renaming, so the clone is unlocked before it
                // takes its own name.
                page->SetCanRename(true);
                page->SetId(AsciiString(name.c_str()));
                page->SetEnabled(true);
                root->AddChild(page, GameCore::HierarchyChangeReason::Detach);
                SetPagesParentAndIndex(page, index);
                if (GetFinishedLoading())
                    page->FinishLoading(true);
            }
        }
        // Without a page m_pages would not grow and the loop would never end, so it stops with
        // fewer entries than numPages asks for.
        if (page == nullptr)
            break;
        page->SetCanRename(false);
        page->SetCanDelete(false);
        page->SetIsIncludedInSave(!m_childrenCodeGenerated.GetValue());
        SetPagesParentAndIndex(page, index);
        m_pages.push_back(std::make_unique<GameCore::GameCoreEntityWeakPtr<Component>>(page));
    }
    InvalidateLayout();
}

void ComponentCredits::PostCreate()
{
    ComponentGenericPageArray::PostCreate();
    InitChildPointers();
    ResizePageArray_Internal();
    InvalidateLayout();
}

void ComponentCredits::OnFinishedLoading()
{
    ComponentGenericPageArray::OnFinishedLoading();
    if (m_pages.size() != static_cast<size_t>(GetNumPages()))
        ResizePageArray_Internal();
    InitChildPointers();
    if (ComponentScrollableSpace* space = GetScrollableSpace())
    {
        space->SetOriginFromCenter(false);
        space->SetOrigin(_Vector3<float>(0.0f, 0.0f, 0.0f));
    }
    // Has to come before the scroll position is set, as it decides which axis receives the value.
    ApplyOrientationName();
    // A looped roll starts one view length along, with its content just beyond the far edge. A
    // plain one keeps its position on the axis and has the other axis set to 0.
    SetOrientedScrollPosition(m_contentIsLooped.GetValue() ? GetMaxScrollPos() : GetOrientedScrollPosition());
}

void ComponentCredits::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentGenericPageArray::OnPropertyChanged(entry);
    if (entry == nullptr || !GetFinishedLoading())
        return;
    if (entry == m_numPages.GetEntry())
        ResizePageArray_Internal();
    else if (entry == m_orientationName.GetEntry())
        ApplyOrientationName();
    else if (entry == m_childrenCodeGenerated.GetEntry())
    {
        for (const auto& page : m_pages)
        {
            if (Component* p = page->Get())
                p->SetIsIncludedInSave(!m_childrenCodeGenerated.GetValue());
        }
    }
}

// Pages 200, 300 and 150 wide get the offsets 0, 200 and 500 and make the space 650 long. Across
// the axis the space takes the size of the roll or of its largest page, whichever is greater.
// Missing pages take up no room.
void ComponentCredits::PerformLayout()
{
    ComponentScrollableSpace* space = GetScrollableSpace();
    if (space == nullptr)
        return;
    const bool horizontal = IsHorizontal();
    float running = 0.0f;
    float cross = horizontal ? GetHeight() : GetWidth();
    for (const auto& entry : m_pages)
    {
        ComponentVisual* page = TryCast<ComponentVisual>(entry->Get());
        if (page == nullptr)
            continue;
        const _Vector3<float> origin = page->GetOriginFromPosition();
        if (horizontal)
        {
            page->SetPosition(_Vector3<float>(origin.x + running, origin.y, origin.z));
            running += page->GetWidth();
            cross = std::max(cross, page->GetHeight());
        }
        else
        {
            page->SetPosition(_Vector3<float>(origin.x, origin.y + running, origin.z));
            running += page->GetHeight();
            cross = std::max(cross, page->GetWidth());
        }
    }
    if (horizontal)
        space->SetSize(_Vector2<float>(running, cross));
    else
        space->SetSize(_Vector2<float>(cross, running));
    if (!m_contentIsLooped.GetValue())
        return;
    const PlinthRectangleT<float> c = GetClientBounds();
    const PlinthRectangleT<float> s = UIComponentTransform::Transform(space->GetLocalTransform(), space->GetClientBounds());
    // A period is the content length plus 1.1 view lengths. With a view of 100 and content of 200
    // that is 310: once the content's top is at 110 its bottom is at 310, and a shift of -310
    // makes it end at 0, just above the view and ready to come in again.
    const float periodY = 1.1f * (c.bottom - c.top) + space->GetHeight();
    const float periodX = 1.1f * (c.right - c.left) + space->GetWidth();
    float dy = 0.0f;
    float dx = 0.0f;
    bool applies = false;
    if (s.top > c.bottom)
    {
        dy = WrapShift(periodY, s.bottom - c.top);
        applies = true;
    }
    else if (s.bottom < c.top)
    {
        dy = WrapShift(periodY, s.top - c.bottom);
        applies = true;
    }
    if (s.left > c.right)
    {
        dx = WrapShift(periodX, s.right - c.left);
        applies = true;
    }
    else if (s.right < c.left)
    {
        dx = WrapShift(periodX, s.left - c.right);
        applies = true;
    }
    if (!applies || (dx == 0.0f && dy == 0.0f))
        return;
    // The pages are shifted while the scroll position runs on. The first loop sets their positions
    // afresh at each layout, so shifts do not add up.
    for (const auto& entry : m_pages)
    {
        ComponentVisual* page = TryCast<ComponentVisual>(entry->Get());
        if (page == nullptr)
            continue;
        const _Vector3<float>& position = page->GetPosition();
        page->SetPosition(_Vector3<float>(position.x + dx, position.y + dy, position.z));
    }
}

void ComponentCredits::Update(float dt)
{
    ComponentGenericPageArray::Update(dt);
    if (GetFinishedLoading())
        UpdateScrolling(dt);
}

void ComponentCredits::UpdateScrolling(float dt)
{
    // The end of a drag is found by polling, since the touch-up handlers leave the motion state
    // alone. The last drag step becomes the drift's starting velocity.
    if (m_motionState == Dragging && !TouchHeld())
        m_motionState = Drifting;
    if (m_motionState == AutoScrolling && !m_autoScrollEnabled.GetValue())
        m_motionState = Drifting;
    const float p = GetOrientedScrollPosition();
    // This is the distance moved in one update, not per second. A drift multiplies it by
    // driftDelta, so 10 becomes 6.5 and then 4.225. Automatic scrolling blends it towards speed
    // times dt: a speed of 10 and a dt of 0.02 settle at 0.2.
    const float v = GetAxisVelocity();
    float step = 0.0f;
    // Covers part of the gap to the finger in each update. If the scroll was 40 at touch-down, the
    // finger has moved 20 and the roll is at 50, the target is 60 and the step is 0.95 * 10 = 9.5.
    if (m_motionState == Dragging)
        step = m_draggedMovementDelta.GetValue() * (Axis(m_scrollAtTouchDown) + (Axis(m_touchPosition) - Axis(m_touchDownPosition)) - p);
    else if (m_motionState == Drifting)
        step = m_driftDelta.GetValue() * v;
    else if (m_motionState == AutoScrolling)
        step = 0.95f * v + 0.05f * m_autoScrollSpeed.GetValue() * dt;
    float correction = 0.0f;
    if (!m_contentIsLooped.GetValue())
    {
        // Looks at where the step would land and takes back part of the overshoot. With a lower
        // limit of -150, landing on -170 gives 16 in a drag at 0.8 and 8 otherwise at 0.4.
        const float n = p + step;
        const float k = m_motionState == Dragging ? m_outOfBoundsMovementDraggedDelta.GetValue()
                                                  : m_outOfBoundsMovementDriftDelta.GetValue();
        const float low = GetMinScrollPos();
        const float high = GetMaxScrollPos();
        correction = n < low ? k * (low - n) : n > high ? k * (high - n) : 0.0f;
    }
    // Both parts must be tiny, or the stopped event would fire while the roll is still being
    // pulled back to its limit.
    if (m_motionState == Drifting && std::fabs(step) < c_settled && std::fabs(correction) < c_settled)
    {
        m_motionState = Idle;
        FireScrollStoppedEvent();
        step = 0.0f;
    }
    // Idle goes on to automatic scrolling within the same update. A drift joins it early only when
    // it already runs in the set direction; one running against it has to settle first.
    if (m_autoScrollEnabled.GetValue())
    {
        if (m_motionState == Idle)
            m_motionState = AutoScrolling;
        else if (m_motionState == Drifting &&
                 LatticeUtil::FloatSign(step, c_settled) == LatticeUtil::FloatSign(m_autoScrollSpeed.GetValue(), c_settled))
            m_motionState = AutoScrolling;
    }
    // The correction is left out of the stored velocity, so the pull back does not feed the drift.
    if (IsHorizontal())
        m_velocity.x = step;
    else
        m_velocity.y = step;
    if (step + correction != 0.0f)
    {
        SetOrientedScrollPosition(p + step + correction);
        if (m_contentIsLooped.GetValue())
            InvalidateLayout();
    }
}

void ComponentCredits::TouchDownHandler_Internal(const _Vector2<float>& point, bool obscured, bool& handled)
{
    if (!IsEnabled() || !GetInputEnabledEntry()->GetValue())
        return;
    // An obscured touch does not take the focus here; OnTouchMoved may claim it later, once the
    // finger has moved far enough.
    if (!obscured)
        RequestFocus();
    // Both points are set, so the finger's travel starts at 0 and the roll does not jump towards
    // an earlier touch.
    m_touchDownPosition = point;
    m_touchPosition = point;
    m_scrollAtTouchDown = GetScrollPosition();
    m_motionState = Dragging;
    FireScrollStartedEvent();
    handled = true;
}

void ComponentCredits::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchDown(point, handled);
    TouchDownHandler_Internal(point, false, handled);
}

void ComponentCredits::OnTouchDownObscured(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchDownObscured(point, handled);
    TouchDownHandler_Internal(point, true, handled);
}

void ComponentCredits::OnTouchMoved(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchMoved(point, handled);
    if (!ContainsFocus() || IsChildScrolling())
        return;
    if (TouchHeld() && (!HasFocus() || !m_dragStarted))
    {
        // A touch that began on a child moves the focus to the roll after 3.5 along the axis: from
        // 100, reaching 103 is not enough and 104 is. Movement across the axis does not count.
        if (std::fabs(Axis(point) - Axis(m_touchDownPosition)) >= c_dragThreshold)
        {
            m_dragStarted = true;
            if (!IsChildScrolling())
                RequestFocus();
        }
    }
    if (!HasFocus() && IsCurrentlyFocusedOnScrollable())
        return;
    // Recorded below the drag threshold as well, so the roll follows small moves at once.
    m_touchPosition = point;
}

void ComponentCredits::OnTouchMovedOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchMovedOutside(point, handled);
    if (HasFocus())
        m_touchPosition = point;
}

void ComponentCredits::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchUp(point, handled);
    if (!IsEnabled() || !GetInputEnabledEntry()->GetValue())
        return;
    // The motion state is not touched here; UpdateScrolling notices the release and starts the
    // drift.
    m_dragStarted = false;
    DropFocus();
    handled = true;
}

void ComponentCredits::OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled)
{
    ComponentGenericPageArray::OnTouchUpHeldOutside(point, handled);
    m_dragStarted = false;
    DropFocus();
}
} // namespace Plinth
