#pragma once

#include "engine/core/interlocked.h"

#include <utility>

namespace Plinth
{
// A linked first-in, first-out queue for any number of producers and consumers, worked only by
// compare-and-swap. The tail is always an unfilled sentinel: a producer appends a fresh sentinel
// and fills the node that was the tail, then marks it ready; Pop takes the oldest node once it is
// ready.
//
// A taken node cannot be freed at once: another consumer may have read it as the head, or a
// producer as the tail, just before it was unlinked. Every operation therefore counts itself in
// while it runs; a node taken while others are inside goes on a retired list, and the retired
// nodes are freed by whichever operation finds itself alone. A node retired before an operation
// started is unreachable to it, since head and tail only move forward past it.
template <typename T>
class LFQueue
{
public:
    struct Node
    {
        volatile bool m_ready = false;
        Node* volatile m_next = nullptr;
        T m_value{};
        // Kept apart from m_next: a producer that still holds this node as the tail must keep
        // seeing the link it had, or it could append to a node that left the queue.
        Node* m_retiredNext = nullptr;

        // Publishes the value: consumers see it complete once they see the node ready.
        void SetReady() { __atomic_store_n(&m_ready, true, __ATOMIC_RELEASE); }
    };

    LFQueue() : m_head(new Node()), m_tail(m_head) {}
    ~LFQueue()
    {
        Clear();
        _FreeChain(m_retired, &Node::m_retiredNext);
        Node* node = m_head;
        while (node != nullptr)
        {
            Node* next = node->m_next;
            delete node;
            node = next;
        }
    }

    LFQueue(const LFQueue&) = delete;
    LFQueue& operator=(const LFQueue&) = delete;

    // Appends a fresh sentinel and returns the previous tail, for the caller to fill (value, then
    // SetReady()).
    Node* GetNewNode()
    {
        Node* node = new Node();
        _Enter();
        Node* tail;
        for (;;)
        {
            tail = _Load(&m_tail);
            const bool linked = _CAS(&tail->m_next, node, static_cast<Node*>(nullptr)) == nullptr;
            // Helps a producer that linked but has not yet moved the tail on.
            Node* next = _Load(&tail->m_next);
            if (next != nullptr)
                _CAS(&m_tail, next, tail);
            if (linked)
                break;
        }
        _Leave(nullptr);
        return tail;
    }

    void Push(const T& value)
    {
        Node* node = GetNewNode();
        node->m_value = value;
        node->SetReady();
    }

    // Takes the oldest value; false when the queue is empty or its oldest node is not yet filled.
    bool Pop(T& out)
    {
        _Enter();
        Node* head;
        for (;;)
        {
            head = _Load(&m_head);
            if (!__atomic_load_n(&head->m_ready, __ATOMIC_ACQUIRE))
            {
                _Leave(nullptr);
                return false;
            }
            // A ready node was linked before it was filled, so it has a successor.
            Node* next = _Load(&head->m_next);
            if (_CAS(&m_head, next, head) == head)
                break;
        }
        out = std::move(head->m_value);
        head->m_value = T();
        _Leave(head);
        return true;
    }

    void Clear()
    {
        T value;
        while (Pop(value))
            value = T();
    }

private:
    template <typename P>
    static P* _Load(P* const volatile* source)
    {
        return __atomic_load_n(source, __ATOMIC_SEQ_CST);
    }
    template <typename P>
    static P* _CAS(P* volatile* target, P* newValue, P* expected)
    {
        __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return expected;
    }

    void _Enter() { Interlocked::Increment(&m_inFlight); }

    void _Leave(Node* taken)
    {
        if (Interlocked::Load(&m_inFlight) == 1)
        {
            // Alone now: nobody can hold the node just taken, and the list taken below was retired
            // before any operation that may start from here on.
            Node* retired = _Swap(&m_retired, static_cast<Node*>(nullptr));
            if (Interlocked::Decrement(&m_inFlight) == 0)
                _FreeChain(retired, &Node::m_retiredNext);
            else if (retired != nullptr)
                _Retire(retired);
            delete taken;
            return;
        }
        if (taken != nullptr)
        {
            taken->m_retiredNext = nullptr;
            _Retire(taken);
        }
        Interlocked::Decrement(&m_inFlight);
    }

    // Pushes a chain (linked by m_retiredNext) onto the retired list.
    void _Retire(Node* first)
    {
        Node* last = first;
        while (last->m_retiredNext != nullptr)
            last = last->m_retiredNext;
        Node* top = _Load(&m_retired);
        for (;;)
        {
            last->m_retiredNext = top;
            Node* found = _CAS(&m_retired, first, top);
            if (found == top)
                return;
            top = found;
        }
    }

    template <typename P>
    static P* _Swap(P* volatile* target, P* value)
    {
        return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
    }

    static void _FreeChain(Node* node, Node* Node::*link)
    {
        while (node != nullptr)
        {
            Node* next = node->*link;
            delete node;
            node = next;
        }
    }

    Node* volatile m_head;
    Node* volatile m_tail;
    Node* volatile m_retired = nullptr;
    volatile unsigned m_inFlight = 0;
};
} // namespace Plinth
