#pragma once

namespace Plinth
{
// A doubly linked list of values whose nodes are kept for reuse: a removed node goes to the list's
// free list, and an addition takes a node from there before asking the heap.
template <typename T>
class List
{
public:
    struct Node
    {
        T value;
        Node* previous;
        Node* next;
    };

    List() = default;
    ~List() { Destroy(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    Node* AddTail(const T& value)
    {
        Node* node = m_free;
        if (node != nullptr)
            m_free = node->next;
        else
            node = new Node;
        node->value = value;
        node->previous = m_tail;
        node->next = nullptr;
        if (m_tail != nullptr)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
        return node;
    }

    // Removes the first node holding the value; false when none does.
    bool Remove(const T& value)
    {
        for (Node* node = m_head; node != nullptr; node = node->next)
        {
            if (node->value == value)
            {
                RemoveNode(node);
                return true;
            }
        }
        return false;
    }

    void RemoveNode(Node* node)
    {
        (node->previous != nullptr ? node->previous->next : m_head) = node->next;
        (node->next != nullptr ? node->next->previous : m_tail) = node->previous;
        node->next = m_free;
        m_free = node;
        --m_count;
    }

    // Empties the list, keeping its nodes for reuse.
    void Clear()
    {
        while (m_head != nullptr)
            RemoveNode(m_head);
    }

    // Empties the list and frees every node, kept ones included.
    void Destroy()
    {
        Clear();
        while (m_free != nullptr)
        {
            Node* next = m_free->next;
            delete m_free;
            m_free = next;
        }
    }

    Node* GetHead() const { return m_head; }
    Node* GetTail() const { return m_tail; }
    unsigned GetCount() const { return m_count; }
    bool IsEmpty() const { return m_head == nullptr; }
    unsigned GetFreeCount() const
    {
        unsigned count = 0;
        for (Node* node = m_free; node != nullptr; node = node->next)
            ++count;
        return count;
    }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_free = nullptr;
    unsigned m_count = 0;
};
} // namespace Plinth
