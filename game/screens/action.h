#pragma once

#include "engine/core/vector.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"

#include <functional>
#include <list>

namespace Plinth
{
class ComponentVisual;
}

// A UI element flown from one place on screen to another (a gem leaving its slot for the gem
// counter, an item chasing a moving target) or moved under a new parent without a jump. The three
// components are held weakly, so a screen torn down mid-flight ends its actions without a callable.
// All actions live in one list the game advances once per frame, paused or not. Main thread.
class Action
{
public:
    using Callable = std::function<void()>;

    // Records a move of the object from where from's origin is to where to's origin is now, over
    // time seconds. Null when from or to is missing; a null object gives an action that does
    // nothing and is dropped at the next UpdateAll.
    static Action* AddAction(Plinth::ComponentVisual* object, Plinth::ComponentVisual* from,
                             Plinth::ComponentVisual* to, float time, Callable onComplete, bool curved);
    // The same over paths of the running interface; a path that names no visual component adds
    // nothing (null).
    static Action* AddAction(const char* objectPath, const char* fromPath, const char* toPath, float time,
                             Callable onComplete, bool curved);
    // A curved move that re-aims at the target every step and travels as its child.
    static Action* AddFollowAction(Plinth::ComponentVisual* object, Plinth::ComponentVisual* target, float time,
                                   Callable onComplete);
    // Moves the object under a new parent, keeping its place and apparent size on screen.
    static Action* AddMakeChildAction(Plinth::ComponentVisual* object, Plinth::ComponentVisual* newParent);

    // Steps every action by the game's fixed logic step (or the one given), then drops the finished.
    static void UpdateAll();
    static void UpdateAll(float dt);
    static void ClearAll();
    static size_t GetCount();

    Action(Plinth::ComponentVisual* object, Plinth::ComponentVisual* from, Plinth::ComponentVisual* to, float time,
           Callable onComplete, bool curved);
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    void Update(float dt);
    bool IsFinished() const;

    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::ComponentVisual> m_object;
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::ComponentVisual> m_from;
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::ComponentVisual> m_to;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    _Vector3<float> m_start{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_delta{0.0f, 0.0f, 0.0f};
    Callable m_onComplete;
    bool m_follow = false;
    bool m_curved = false;
    Plinth::UIAnimationLerp::UIAnimationLerp m_lerpMode = Plinth::UIAnimationLerp::Linear;
    bool m_makeChild = false;

private:
    // A list, so an action keeps its place while callables add more during a pass.
    static std::list<Action>& Actions();
};
