#pragma once

#include "engine/core/delegate.h"

namespace Plinth
{
template <typename Signature>
class DelegateEvent;

// A list of delegates called in the order they were added. Listeners may add and remove
// listeners while being called: such changes are recorded with the dispatch depth at which they
// were made and settled when the outermost dispatch ends, so the list is never relinked under a
// running dispatch. Used from one thread.
template <typename... Args>
class DelegateEvent<void(Args...)>
{
public:
    using DelegateType = Delegate<void(Args...)>;

    DelegateEvent() = default;
    ~DelegateEvent()
    {
        EventDelegate* entry = m_head;
        while (entry != nullptr)
        {
            EventDelegate* next = entry->m_next;
            delete entry;
            entry = next;
        }
    }

    DelegateEvent(const DelegateEvent&) = delete;
    DelegateEvent& operator=(const DelegateEvent&) = delete;

    // During a dispatch the new listener is not called by that dispatch (nor by the outer ones),
    // only by nested dispatches that start afterwards, and becomes a normal entry when the
    // outermost dispatch ends.
    void Add(const DelegateType& listener)
    {
        EventDelegate* entry = new EventDelegate{listener, 0, c_active, nullptr};
        if (m_depth > 0)
        {
            entry->m_depth = m_depth;
            entry->m_state = c_added;
            ++m_pending;
        }
        if (m_tail != nullptr)
            m_tail->m_next = entry;
        else
            m_head = entry;
        m_tail = entry;
    }

    // Removes every entry equal to the listener. During a dispatch the entries are only marked:
    // they are not called again and are erased when the outermost dispatch ends.
    void Remove(const DelegateType& listener)
    {
        if (m_depth > 0)
        {
            for (EventDelegate* entry = m_head; entry != nullptr; entry = entry->m_next)
            {
                if (entry->m_delegate == listener)
                {
                    entry->m_depth = m_depth;
                    entry->m_state = c_removed;
                    ++m_pending;
                }
            }
            return;
        }
        EventDelegate* previous = nullptr;
        EventDelegate* entry = m_head;
        while (entry != nullptr)
        {
            EventDelegate* next = entry->m_next;
            if (entry->m_delegate == listener)
                _Unlink(previous, entry);
            else
                previous = entry;
            entry = next;
        }
    }

    // Removes every listener, as Remove would each of them (one-shot events empty themselves after
    // firing, possibly from inside a listener).
    void Clear()
    {
        if (m_depth > 0)
        {
            for (EventDelegate* entry = m_head; entry != nullptr; entry = entry->m_next)
            {
                entry->m_depth = m_depth;
                entry->m_state = c_removed;
                ++m_pending;
            }
            return;
        }
        while (m_head != nullptr)
            _Unlink(nullptr, m_head);
    }

    void Dispatch(Args... args)
    {
        const int depth = ++m_depth;
        // Entries appended by listeners are reached by this walk but carry this depth or a deeper
        // one, so they are skipped; nothing is unlinked until the outermost level ends.
        for (EventDelegate* entry = m_head; entry != nullptr; entry = entry->m_next)
        {
            if (entry->m_depth == 0 || (entry->m_state == c_added && entry->m_depth < depth))
                entry->m_delegate.Call(args...);
        }
        DelayChangesEnd();
    }

    void operator()(Args... args) { Dispatch(args...); }

    // The number of listeners a dispatch started now would call.
    unsigned GetListenerCount() const
    {
        unsigned count = 0;
        for (const EventDelegate* entry = m_head; entry != nullptr; entry = entry->m_next)
        {
            if (entry->m_depth == 0 || (entry->m_state == c_added && entry->m_depth < m_depth + 1))
                ++count;
        }
        return count;
    }

private:
    static constexpr int c_active = 0;
    static constexpr int c_added = 1;
    static constexpr int c_removed = 2;

    struct EventDelegate
    {
        DelegateType m_delegate;
        int m_depth;
        int m_state;
        EventDelegate* m_next;
    };

    // Ends one dispatch level: changes made at deeper levels move out to this level, and settle
    // once no dispatch is left.
    void DelayChangesEnd()
    {
        const int depth = --m_depth;
        if (m_pending <= 0)
            return;
        m_pending = 0;
        EventDelegate* previous = nullptr;
        EventDelegate* entry = m_head;
        while (entry != nullptr)
        {
            EventDelegate* next = entry->m_next;
            if (entry->m_depth <= depth)
            {
                if (entry->m_state != c_active)
                    ++m_pending;
                previous = entry;
            }
            else if (entry->m_state == c_added)
            {
                entry->m_depth = depth;
                if (depth == 0)
                    entry->m_state = c_active;
                else
                    ++m_pending;
                previous = entry;
            }
            else if (entry->m_state == c_removed && depth == 0)
            {
                _Unlink(previous, entry);
            }
            else
            {
                ++m_pending;
                previous = entry;
            }
            entry = next;
        }
    }

    void _Unlink(EventDelegate* previous, EventDelegate* entry)
    {
        if (previous != nullptr)
            previous->m_next = entry->m_next;
        else
            m_head = entry->m_next;
        if (m_tail == entry)
            m_tail = previous;
        delete entry;
    }

    EventDelegate* m_head = nullptr;
    EventDelegate* m_tail = nullptr;
    int m_depth = 0;
    int m_pending = 0;
};

// The older by-arity names.
using Event0 = DelegateEvent<void()>;
template <typename A1>
using Event1 = DelegateEvent<void(A1)>;
template <typename A1, typename A2>
using Event2 = DelegateEvent<void(A1, A2)>;
template <typename A1, typename A2, typename A3>
using Event3 = DelegateEvent<void(A1, A2, A3)>;
template <typename A1, typename A2, typename A3, typename A4>
using Event4 = DelegateEvent<void(A1, A2, A3, A4)>;
template <typename A1, typename A2, typename A3, typename A4, typename A5>
using Event5 = DelegateEvent<void(A1, A2, A3, A4, A5)>;
template <typename A1, typename A2, typename A3, typename A4, typename A5, typename A6>
using Event6 = DelegateEvent<void(A1, A2, A3, A4, A5, A6)>;
template <typename A1, typename A2, typename A3, typename A4, typename A5, typename A6, typename A7>
using Event7 = DelegateEvent<void(A1, A2, A3, A4, A5, A6, A7)>;
} // namespace Plinth
