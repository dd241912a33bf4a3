// The component's side of animation playback: its named animations, the list of those playing, and
// the notifications of a finished one.
#include "engine/ui/core/animation_finished_deferred_event.h"

#include "engine/core/critical_section.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <string>

namespace Plinth
{
namespace Lattice
{
namespace
{
// The free blocks, linked through themselves. Never destroyed: an event may be deleted as the
// process exits, after the statics.
struct FreeBlock
{
    // Meaningful only while the block is on the free list; once handed out, the event's own bytes
    // overwrite it.
    FreeBlock* next;
};
struct EventPool
{
    // Guards the list head and every link behind it; new, delete and Reserve all take it.
    CriticalSection lock;
    FreeBlock* free = nullptr;
};
EventPool& Pool()
{
    // Built on the first call, and the language runs this initialisation once even if two threads
    // arrive together.
    static EventPool* s_pool = new EventPool();
    return *s_pool;
}
// The larger of the two sizes, so one block can hold either an event or a link. With a 48-byte
// event and an 8-byte link it would be 48.
constexpr std::size_t c_eventBlock =
    sizeof(AnimationFinishedDeferredEvent) > sizeof(FreeBlock) ? sizeof(AnimationFinishedDeferredEvent) : sizeof(FreeBlock);
} // namespace

void* AnimationFinishedDeferredEvent::operator new(std::size_t size)
{
    // A class derived from the event may ask for a different size. Such requests bypass the pool,
    // and operator delete makes the same test, so blocks on the list all have the size
    // c_eventBlock.
    if (size != sizeof(AnimationFinishedDeferredEvent))
        return ::operator new(size);
    EventPool& pool = Pool();
    {
        // The inner scope releases the lock before the fallback below goes to the heap.
        ScopedLock scoped(pool.lock);
        if (FreeBlock* block = pool.free)
        {
            pool.free = block->next;
            return block;
        }
    }
    // The pool was empty. This block joins the list when its event is deleted, so the pool grows
    // to the number of events alive at once.
    return ::operator new(c_eventBlock);
}

void AnimationFinishedDeferredEvent::operator delete(void* block, std::size_t size)
{
    if (block == nullptr)
        return;
    if (size != sizeof(AnimationFinishedDeferredEvent))
    {
        ::operator delete(block);
        return;
    }
    EventPool& pool = Pool();
    ScopedLock scoped(pool.lock);
    // The destructor has already run, so the event's memory is free to be reused for the link.
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free;
    pool.free = freed;
}

// Tops the list up to count free blocks; events in use are not counted. With 3 free, Reserve(8)
// makes 5 more and Reserve(2) makes none. The lock is held from the count to the last push, so two
// simultaneous calls for 8 leave 8 free blocks, not 16.
void AnimationFinishedDeferredEvent::Reserve(std::size_t count)
{
    EventPool& pool = Pool();
    ScopedLock scoped(pool.lock);
    std::size_t held = 0;
    for (const FreeBlock* block = pool.free; block != nullptr; block = block->next)
        ++held;
    for (; held < count; ++held)
    {
        FreeBlock* fresh = static_cast<FreeBlock*>(::operator new(c_eventBlock));
        fresh->next = pool.free;
        pool.free = fresh;
    }
}

// The base gets an empty action because the work is done in the Call override, from the component
// and name kept here.
AnimationFinishedDeferredEvent::AnimationFinishedDeferredEvent(Component* component, const AsciiString& name)
    : UIDeferredEvent(Action(), component), m_component(component), m_name(name)
{
}

// Returns false when the component has gone by the time the event runs, and true otherwise,
// whatever the handlers put in handled.
bool AnimationFinishedDeferredEvent::Call()
{
    UIDeferredEvent::Call();
    Component* component = m_component.Get();
    if (component == nullptr)
        return false;
    // Set just for the length of the raise, so a handler can read from the component which
    // animation ended.
    component->m_finishedAnimationName = m_name;
    bool handled = false;
    component->GetOnAnimationFinishedEvent().Raise(component, m_name, handled);
    // The raise may have deleted the component; the weak reference says so.
    if (Component* still = m_component.Get())
        still->m_finishedAnimationName = AsciiString::EmptyString;
    return true;
}
} // namespace Lattice

// Returns null when there is no factory or the factory makes nothing. Adding a name that already
// exists keeps the old object's address and overwrites its contents, so pointers held elsewhere
// stay valid. A null map entry counts as absent.
UIAnimation* Component::AddAnimation(const AnimationName& name, int loop, const AsciiString& nextAnimation)
{
    Lattice::UIAnimationFactory factory = Lattice::GetUIAnimationFactory();
    if (factory == nullptr)
        return nullptr;
    UIAnimation* fresh = factory(this, name);
    if (fresh == nullptr)
        return nullptr;
    UIAnimation* animation = nullptr;
    auto it = m_animations.Find(name);
    if (it != m_animations.end() && it->second != nullptr)
    {
        // Reset in place: the playing list may point at it.
        animation = it->second;
        animation->Set(*fresh);
        delete fresh;
    }
    else
    {
        animation = fresh;
        m_animations[name] = animation;
        // Room to play every animation the component has: the first play of one, in a run's
        // frame, then makes nothing.
        if (m_playingAnimations.capacity() < m_animations.size())
            m_playingAnimations.reserve(m_animations.size());
    }
    // Applied on both paths, so adding a name again also replaces its loop count and its follow-up
    // animation.
    animation->GetData().SetLoop(loop);
    animation->GetData().SetNextAnimation(nextAnimation);
    return animation;
}

float Component::PlayAnimation(const AsciiString& name, bool recursive, const AnimationCallback& callback)
{
    return PlayAnimationInternal(name, 0, UIAnimationTime::Zero, UIAnimationTime::Infinity, recursive, callback);
}

float Component::PlayAnimationFromTo(const AsciiString& name, UIAnimationTime from, UIAnimationTime to,
                                     bool recursive, const AnimationCallback& callback)
{
    return PlayAnimationInternal(name, 0, from, to, recursive, callback);
}

float Component::PlayAnimationDelayed(const AsciiString& name, uint32_t delayMillis, bool recursive,
                                      const AnimationCallback& callback)
{
    return PlayAnimationInternal(name, delayMillis, UIAnimationTime::Zero, UIAnimationTime::Infinity, recursive,
                                 callback);
}

// Returns the longest time in seconds, delay included, over this component and, when recursive,
// its descendants. With a delay of 200 ms, an own animation of 0.5 s and a child's of 0.8 s, the
// result is max(0.7, 1.0) = 1.0. A disabled component returns 0 and its whole subtree is skipped.
float Component::PlayAnimationInternal(const AsciiString& name, uint32_t delayMillis, UIAnimationTime from,
                                       UIAnimationTime to, bool recursive, const AnimationCallback& callback)
{
    if (!IsEnabled())
        return 0.0f;
    if (!callback.IsEmpty())
    {
        const AnimationName key(name);
        // A reference to the map's slot, so the new list is stored in place. The slot may be there
        // but null: AnimationFinishedCallback leaves it so after raising the list.
        AnimationCallbackList*& list = m_animationCallbacks[key];
        if (list == nullptr)
            list = new AnimationCallbackList();
        // Removing first keeps one registration per callback, so playing twice before the end does
        // not call it twice. A recursive play registers it on each enabled component reached, and
        // each calls it for its own finish.
        list->Remove(callback);
        list->Add(callback);
    }
    float result = 0.0f;
    if (UIAnimation* animation = GetAnimation(name))
    {
        // The full duration of the animation; from and to do not enter into the returned time.
        const float duration = animation->GetDurationSeconds();
        animation->PlayDelayedFromTo(delayMillis, from, to);
        result = duration + LatticeUtil::MillisToSeconds(delayMillis);
    }
    if (recursive)
    {
        for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
            result = std::max(result, child->PlayAnimationInternal(name, delayMillis, from, to, true, callback));
    }
    return result;
}

bool Component::IsAnimationPlaying(const AsciiString& name, bool recursive) const
{
    if (!IsEnabled())
        return false;
    // An empty name asks whether any animation at all is running.
    if (name.GetLength() == 0)
    {
        for (const auto& pair : m_animations)
        {
            if (pair.second && pair.second->IsRunning())
                return true;
        }
    }
    else if (const UIAnimation* animation = GetAnimation(name))
    {
        if (animation->IsRunning())
            return true;
    }
    if (!recursive)
        return false;
    for (const Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child->IsAnimationPlaying(name, true))
            return true;
    }
    return false;
}

// Has no enabled check, unlike playing, so animations of a disabled component can be stopped too.
// An entry still listed but no longer running is dropped by UpdateAnimations.
void Component::StopAnimation(const AsciiString& name, bool recursive)
{
    if (UIAnimation* animation = GetAnimation(name))
    {
        if (animation->IsRunning())
            animation->Stop();
    }
    if (recursive)
    {
        for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->StopAnimation(name, true);
    }
}

void Component::StopAllAnimations(bool recursive)
{
    for (auto& pair : m_animations)
    {
        if (pair.second && pair.second->IsRunning())
            pair.second->Stop();
    }
    if (recursive)
    {
        for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->StopAllAnimations(true);
    }
}

bool Component::AnimationJumpTo(const AsciiString& name, float seconds, bool recursive)
{
    return AnimationJumpTo(name, recursive, UIAnimationTime::FromSeconds(seconds), false);
}

// True if at least one enabled component reached has an animation of that name. A disabled
// component hides its descendants from the search.
bool Component::AnimationJumpTo(const AsciiString& name, bool recursive, const UIAnimationTime& time,
                                bool fireEvents)
{
    if (!IsEnabled())
        return false;
    bool found = false;
    if (UIAnimation* animation = GetAnimation(name))
    {
        animation->JumpTo(time, fireEvents);
        // UpdateAnimations applies running animations only, so a jump in a stopped one has to be
        // applied here to show.
        animation->Apply();
        found = true;
    }
    if (recursive)
    {
        for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
        {
            if (child->IsEnabled() && child->AnimationJumpTo(name, true, time, fireEvents))
                found = true;
        }
    }
    return found;
}

bool Component::AnimationJumpToEnd(const AsciiString& name, bool recursive)
{
    return AnimationJumpTo(name, recursive, UIAnimationTime::Infinity, false);
}

bool Component::AnimationJumpToEnd(const AsciiString& name, bool recursive, bool fireEvents)
{
    return AnimationJumpTo(name, recursive, UIAnimationTime::Infinity, fireEvents);
}

// Differs from AnimationJumpTo in that it also reaches disabled components and never asks for
// events.
bool Component::AnimationScrubTo(const AsciiString& name, bool recursive, const UIAnimationTime& time)
{
    bool found = false;
    if (UIAnimation* animation = GetAnimation(name))
    {
        animation->JumpTo(time, false);
        animation->Apply();
        found = true;
    }
    if (recursive)
    {
        for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
        {
            if (child->AnimationScrubTo(name, true, time))
                found = true;
        }
    }
    return found;
}

// Puts back the backed-up property values instead of seeking to time zero, so it takes no name and
// is not tied to one animation.
void Component::AnimationScrubToZero(bool recursive)
{
    GetPropertyMap().RestoreBackupProperties();
    if (recursive)
    {
        for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->AnimationScrubToZero(true);
    }
}

// Works in two passes: the first advances and applies what is running, the second reports what
// ended. While the component is disabled neither runs, so its animations hold their position in
// the list.
void Component::UpdateAnimations(float dt)
{
    if (!IsEnabled() || m_playingAnimations.empty())
        return;
    // The two factors multiply: a dt of 0.02 with an own speed of 2 and an inherited one of 0.5
    // gives a step of 0.02.
    const float step = dt * m_animationSpeedFactor * m_animationSpeedFactorInherited;
    bool endSeen = false;
    // Indexing, not iterators: nothing here changes the list, but Update only queues scripts.
    for (size_t i = 0; i < m_playingAnimations.size(); ++i)
    {
        UIAnimation* animation = m_playingAnimations[i];
        if (animation->IsRunning())
        {
            animation->Update(step);
            animation->Apply();
        }
        else
        {
            // Stopped since the last update; the second pass takes it off the list.
            endSeen = true;
        }
        if (!endSeen && animation->IsFinished())
            endSeen = true;
    }
    if (!endSeen)
        return;
    // The callbacks may start, stop or chain animations, so they walk a copy: on the stack for the
    // few a component plays at once, since an animation ends in the middle of a run's frames.
    constexpr size_t c_inline = 16;
    UIAnimation* inlineCopy[c_inline];
    std::vector<UIAnimation*> heapCopy;
    const size_t count = m_playingAnimations.size();
    UIAnimation** playing = inlineCopy;
    // Up to 16 entries use the stack array; a 17th sends the whole copy to the heap.
    if (count > c_inline)
    {
        heapCopy = m_playingAnimations;
        playing = heapCopy.data();
    }
    else
        std::copy(m_playingAnimations.begin(), m_playingAnimations.end(), inlineCopy);
    for (size_t i = 0; i < count; ++i)
    {
        UIAnimation* animation = playing[i];
        // State is read afresh, since an earlier callback in this loop may have changed it.
        // Finished is tested first, because a finished animation that is also not running must be
        // announced, while a merely stopped one leaves silently.
        if (animation->IsFinished())
            AnimationFinishedCallback(animation);
        else if (!animation->IsRunning())
            AnimationStoppedCallback(animation);
    }
}

void Component::AnimationStartedCallback(UIAnimation* animation)
{
    if (animation == nullptr)
        return;
    // A restarted animation moves to the end instead of being listed twice, which would advance it
    // twice per update.
    auto it = std::find(m_playingAnimations.begin(), m_playingAnimations.end(), animation);
    if (it != m_playingAnimations.end())
        m_playingAnimations.erase(it);
    m_playingAnimations.push_back(animation);
    OnAnimationStarted(animation);
}

void Component::AnimationStoppedCallback(UIAnimation* animation)
{
    if (animation == nullptr)
        return;
    auto it = std::find(m_playingAnimations.begin(), m_playingAnimations.end(), animation);
    if (it != m_playingAnimations.end())
        m_playingAnimations.erase(it);
}

// Order matters: the animation leaves the playing list first, so a listener that plays it again
// adds an entry that nothing here removes. Then come the queued event, the virtual hook, the
// lasting delegates, the one-shot callbacks and last the follow-up animation.
void Component::AnimationFinishedCallback(UIAnimation* animation)
{
    if (animation == nullptr)
        return;
    AnimationStoppedCallback(animation);
    const AsciiString name = animation->GetName().GetValue();
    // Read before anyone is told: a delegate may replace or delete the animation.
    const AsciiString next = animation->GetData().GetNextAnimation().GetValue();
    // The event refers to the component weakly and carries the name, so it can be run after the
    // component is gone. Without a current manager this notification is skipped and the direct
    // ones below still happen.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->AddTemporaryEventToQueue(new Lattice::AnimationFinishedDeferredEvent(this, name));
    OnAnimationFinished(animation);
    m_animationFinished.Dispatch(name);
    // The one-shot list leaves the map before it is raised, so a callback that registers itself
    // again (for the next play) lands in a new list instead of being emptied with this one.
    auto it = m_animationCallbacks.Find(AnimationName(name));
    if (it != m_animationCallbacks.end() && it->second != nullptr)
    {
        AnimationCallbackList* list = it->second;
        it->second = nullptr;
        list->Dispatch(name);
        delete list;
    }
    // The follow-up is played on descendants too, even if the finished one was played on this
    // component alone.
    if (next.GetLength() != 0)
        PlayAnimation(next, true);
}

// An empty name lists every animation and marks the running ones; any other name describes that
// one animation.
AsciiString Component::GetAnimationDebugStr(const AsciiString& name) const
{
    AsciiString text;
    if (name.GetLength() == 0)
    {
        std::string out = "Animation List\n";
        for (const auto& pair : m_animations)
        {
            const bool running = pair.second && pair.second->IsRunning();
            // Both prefixes are twelve characters wide, so the names line up.
            out += running ? "  <running> " : "            ";
            out += pair.first.GetValue()._GetPtr();
            out += "\n";
        }
        return AsciiString(out.c_str());
    }
    std::string out = "Animation \"";
    out += name._GetPtr();
    out += "\"\n";
    if (const UIAnimation* animation = GetAnimation(name))
        out += animation->GetDebugStr()._GetPtr();
    else
        out += "Not found.";
    return AsciiString(out.c_str());
}

void Component::SetAnimations(const Lattice::AnimationPtrMap& animations)
{
    // Given its own map, the function would clear the source before copying from it.
    if (&animations == &m_animations)
        return;
    // The list holds plain pointers to the map's animations, so it is emptied before they are
    // replaced.
    m_playingAnimations.clear();
    m_animations.Clear();
    for (const auto& pair : animations)
    {
        if (pair.second == nullptr)
            continue;
        UIAnimation* copy = pair.second->Clone();
        if (copy == nullptr)
            continue;
        // The clone came from another owner's map and must refer to this component instead.
        copy->SetParent(this);
        m_animations[pair.first] = copy;
        // Copies start out stopped, even when the source was in the middle of playing, to match
        // the emptied playing list.
        if (copy->IsRunning())
            copy->Stop();
    }
    m_playingAnimations.reserve(m_animations.size());
}
} // namespace Plinth
