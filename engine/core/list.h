#pragma once

namespace Plinth
{
// A doubly linked list. Its nodes either belong to the list or are lent to it by their owner, and
// the mode tells which: a list that made its nodes keeps removed ones on its free list and takes
// new ones from there before asking the heap; a list of lent nodes only links and unlinks them,
// so an owner can keep pool nodes in lists that never free them. One list never holds both kinds,
// since removing a lent node as an owned one would put the owner's node on this list's free list.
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

    enum Mode : unsigned short
    {
        // Empty, either kind may come next.
        MODE_NONE = 0,
        MODE_OWNED = 1,
        MODE_LENT = 2,
    };

    List() = default;
    ~List() { Destroy(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Null while the list holds lent nodes.
    Node* AddTail(const T& value)
    {
        if (m_mode == MODE_LENT)
            return nullptr;
        Node* node = m_free;
        if (node != nullptr)
            m_free = node->next;
        else
            node = new Node;
        node->value = value;
        m_mode = MODE_OWNED;
        Link(node);
        return node;
    }

    // Links a node the caller owns and keeps owning; false for null or while the list holds nodes
    // of its own.
    bool AddTail(Node* node)
    {
        if (node == nullptr || m_mode == MODE_OWNED)
            return false;
        m_mode = MODE_LENT;
        Link(node);
        return true;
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

    // The node must be in this list; null is ignored.
    void RemoveNode(Node* node)
    {
        if (node == nullptr)
            return;
        (node->previous != nullptr ? node->previous->next : m_head) = node->next;
        (node->next != nullptr ? node->next->previous : m_tail) = node->previous;
        if (m_mode == MODE_OWNED)
        {
            node->next = m_free;
            m_free = node;
        }
        if (--m_count == 0)
            m_mode = MODE_NONE;
    }

    // Empties the list, keeping its own nodes for reuse; lent nodes are only forgotten.
    void Clear()
    {
        if (m_mode == MODE_LENT)
        {
            m_head = nullptr;
            m_tail = nullptr;
            m_count = 0;
            m_mode = MODE_NONE;
            return;
        }
        while (m_head != nullptr)
            RemoveNode(m_head);
    }

    // Empties the list and frees every node of its own, kept ones included.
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
    Mode GetMode() const { return m_mode; }
    bool IsEmpty() const { return m_head == nullptr; }
    unsigned GetFreeCount() const
    {
        unsigned count = 0;
        for (Node* node = m_free; node != nullptr; node = node->next)
            ++count;
        return count;
    }

private:
    void Link(Node* node)
    {
        node->previous = m_tail;
        node->next = nullptr;
        if (m_tail != nullptr)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_free = nullptr;
    unsigned m_count = 0;
    Mode m_mode = MODE_NONE;
};
} // namespace Plinth
