/*
 * Flies UI components between two points over a set time, or re-parents them. The AddAction family
 * appends entries to the list behind Actions(), and UpdateAll steps them and then removes the
 * finished ones. Start and distance are kept in screen space, and a step converts the current
 * point into the object's parent's space, so object, start and goal may sit under different
 * parents. An entry ends when its elapsed time passes its duration or its object handle turns
 * null.
 */
#include "game/screens/action.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/core/game_context.h"

#include <cmath>

using namespace Plinth;

namespace
{
_Vector3<float> OriginOnScreen(const ComponentVisual* component)
{
    const _Vector2<float> p = component->ClientToScreen(_Vector2<float>(0.0f, 0.0f));
    return _Vector3<float>(p.x, p.y, 0.0f);
}

ComponentVisual* FindVisual(const char* path)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || path == nullptr || path[0] == '\0')
        return nullptr;
    return Component::TryCast<ComponentVisual>(manager->FindComponent(AsciiString(path)));
}
} // namespace

std::list<Action>& Action::Actions()
{
    static std::list<Action> s_actions;
    return s_actions;
}

Action::Action(ComponentVisual* object, ComponentVisual* from, ComponentVisual* to, float time, Callable onComplete,
               bool curved)
    : m_object(object), m_from(from), m_to(to), m_duration(time), m_onComplete(std::move(onComplete)), m_curved(curved)
{
    m_start = OriginOnScreen(from);
    const _Vector3<float> end = OriginOnScreen(to);
    m_delta = _Vector3<float>(end.x - m_start.x, end.y - m_start.y, 0.0f);
}

Action* Action::AddAction(ComponentVisual* object, ComponentVisual* from, ComponentVisual* to, float time,
                          Callable onComplete, bool curved)
{
    if (from == nullptr || to == nullptr)
        return nullptr;
    std::list<Action>& actions = Actions();
    actions.emplace_back(object, from, to, time, std::move(onComplete), curved);
    return &actions.back();
}

Action* Action::AddAction(const char* objectPath, const char* fromPath, const char* toPath, float time,
                          Callable onComplete, bool curved)
{
    ComponentVisual* object = FindVisual(objectPath);
    ComponentVisual* from = FindVisual(fromPath);
    ComponentVisual* to = FindVisual(toPath);
    if (object == nullptr || from == nullptr || to == nullptr)
        return nullptr;
    return AddAction(object, from, to, time, std::move(onComplete), curved);
}

Action* Action::AddFollowAction(ComponentVisual* object, ComponentVisual* target, float time, Callable onComplete)
{
    // The object serves as its own start, so the flight begins wherever it stands now.
    Action* action = AddAction(object, object, target, time, std::move(onComplete), true);
    if (action != nullptr)
        action->m_follow = true;
    return action;
}

Action* Action::AddMakeChildAction(ComponentVisual* object, ComponentVisual* newParent)
{
    // The duration of -1 lies below the initial elapsed time of 0, so IsFinished holds from the
    // start and the entry leaves after one pass even if the new parent has gone.
    Action* action = AddAction(object, object, newParent, -1.0f, Callable(), false);
    if (action != nullptr)
        action->m_makeChild = true;
    return action;
}

bool Action::IsFinished() const
{
    // The comparison must match the one that ends Update: were they to differ, an action could be
    // dropped before its callable ran, or run it twice.
    return m_elapsed > m_duration || m_object.Get() == nullptr;
}

void Action::Update(float dt)
{
    ComponentVisual* object = m_object.Get();
    // No time is added here, so a timed move whose object has no parent waits instead of ending.
    if (object == nullptr || object->GetParent() == nullptr)
        return;
    if (m_makeChild)
    {
        if (ComponentVisual* parent = m_to.Get())
        {
            // Both transforms are read before AddChild, since the new parent changes the object's
            // absolute transform.
            const UIComponentTransform a = object->GetAbsoluteTransform();
            const UIComponentTransform b = parent->GetAbsoluteTransform();
            const _Vector2<float> at = UIComponentTransform::Transform(a, _Vector2<float>(0.0f, 0.0f));
            parent->AddChild(object, GameCore::HierarchyChangeReason::Detach);
            // The translation of the old absolute transform, in the new parent's space.
            const _Vector2<float> local = parent->ScreenToClient(at);
            object->SetPosition(_Vector3<float>(local.x, local.y, object->GetPosition().z));
            const _Vector3<float> sa = a.GetScale();
            const _Vector3<float> sb = b.GetScale();
            const auto divide = [](float x, float y) { return y != 0.0f ? x / y : x; };
            object->SetScale(_Vector3<float>(divide(sa.x, sb.x), divide(sa.y, sb.y), divide(sa.z, sb.z)));
        }
        // An empty handle is what IsFinished takes as done.
        m_object.Set(nullptr);
        return;
    }
    if (m_follow)
    {
        if (ComponentVisual* target = m_to.Get())
        {
            if (object->GetParent() != target)
                target->AddChild(object, GameCore::HierarchyChangeReason::Detach);
            const _Vector3<float> end = OriginOnScreen(target);
            // Only the distance is renewed; the start stays where the flight began.
            m_delta = _Vector3<float>(end.x - m_start.x, end.y - m_start.y, 0.0f);
        }
    }
    m_elapsed += dt;
    // A duration of zero or less goes straight to the goal and avoids the division.
    float t = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
    if (t > 1.0f)
        t = 1.0f;
    const float f = UIAnimationLerp::LerpFactor(m_lerpMode, t);
    _Vector2<float> p(m_start.x + f * m_delta.x, m_start.y + f * m_delta.y);
    if (m_curved)
    {
        // The bow is a full sine wave at right angles to the path, zero at f = 0, 0.5 and 1, so
        // the end point is exact. For a distance of (300, 100) at f = 0.25, m is 0.2 and the point
        // shifts by (-20, 60).
        const float m = std::sin(2.0f * f * 3.1415927f) * 0.2f;
        p.x -= m_delta.y * m;
        p.y += m_delta.x * m;
    }
    Component* parent = object->GetParent();
    const _Vector2<float> local = parent->ScreenToClient(p);
    object->SetPosition(_Vector3<float>(local.x, local.y, 0.0f));
    object->SetEnabled(true);
    if (m_elapsed > m_duration)
    {
        // Hidden before the callable runs, so a callable that enables the object again has the
        // last word.
        object->SetEnabled(false);
        if (m_onComplete)
            m_onComplete();
    }
}

void Action::UpdateAll()
{
    const GameContext* game = GameContext::GetInstance();
    UpdateAll(game != nullptr ? game->m_fixedStep : 0.016f);
}

void Action::UpdateAll(float dt)
{
    std::list<Action>& actions = Actions();
    // Actions a callable adds during the pass are appended and reached by the same pass.
    for (Action& action : actions)
        action.Update(dt);
    actions.remove_if([](const Action& action) { return action.IsFinished(); });
}

void Action::ClearAll()
{
    Actions().clear();
}

size_t Action::GetCount()
{
    return Actions().size();
}
