#pragma once

// The listener mechanics shared by the state systems and their records: a set ordered by address in
// which every member holds one reference, and a notification that walks a copy of the set holding a
// reference on each listener for its call, so that a listener may add or remove listeners (itself
// included) while it is being told; such changes take effect from the next notification.

#include <set>
#include <vector>

#include "online/client/core/ref_counted.h"

namespace Aerie
{

template <typename Listener>
class ListenerSet
{
public:
    ListenerSet() = default;
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;
    ~ListenerSet() { Clear(); }

    void Add(Listener* listener)
    {
        if (listener != nullptr && m_listeners.insert(listener).second)
            listener->AddRef();
    }

    void Remove(Listener* listener)
    {
        if (m_listeners.erase(listener) != 0)
            listener->Release();
    }

    void Clear()
    {
        // Emptied before the releases: a listener's destructor may come back to this set.
        std::set<Listener*> listeners;
        listeners.swap(m_listeners);
        for (Listener* listener : listeners)
            listener->Release();
    }

    bool Contains(Listener* listener) const { return m_listeners.count(listener) != 0; }
    size_t Size() const { return m_listeners.size(); }

    template <typename Call>
    void Notify(Call&& call) const
    {
        const std::vector<StrongPtr<Listener>> listeners(m_listeners.begin(), m_listeners.end());
        for (const StrongPtr<Listener>& listener : listeners)
            call(*listener);
    }

private:
    std::set<Listener*> m_listeners;
};

// A listenable object's four operations, first after the reference counting: a listener set and a
// pointer-sized value that belongs to the host (a back-link to its wrapper), never read here.
template <typename Listener>
class Listenable : public RefCounted
{
public:
    virtual void AddListener(Listener* listener) { m_listeners.Add(listener); }
    virtual void RemoveListener(Listener* listener) { m_listeners.Remove(listener); }
    virtual void SetUserData(void* value) { m_userData = value; }
    virtual void* GetUserData() const { return m_userData; }

protected:
    const ListenerSet<Listener>& Listeners() const { return m_listeners; }

private:
    ListenerSet<Listener> m_listeners;
    void* m_userData = nullptr;
};

} // namespace Aerie
