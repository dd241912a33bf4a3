/*
 * Implements the reference count and the doubly linked list of weak links that starts in each
 * target. Links enter and leave through the target's list head, and the target's destructor
 * empties those still in it.
 */
#include "online/client/core/ref_counted.h"

namespace Aerie
{

void WeakLink::Attach(RefCounted* target)
{
    if (target == m_target)
        return;
    Detach();
    if (!target)
        return;
    m_target = target;
    m_next = target->GetWeakList();
    // New links go in at the head, so attaching does not walk the list.
    if (m_next)
        m_next->m_prev = this;
    target->SetWeakList(this);
}

void WeakLink::Detach()
{
    if (!m_target)
        return;
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_target->SetWeakList(m_next);
    if (m_next)
        m_next->m_prev = m_prev;
    m_target = nullptr;
    m_prev = nullptr;
    m_next = nullptr;
}

RefCounted::~RefCounted()
{
    // Derived destructors have already run, so weak links still gave the target while they did.
    WeakLink* link = m_weakList;
    m_weakList = nullptr;
    while (link)
    {
        // Read before the node is cleared, or the rest of the list would be lost.
        WeakLink* next = link->m_next;
        link->m_target = nullptr;
        link->m_prev = nullptr;
        link->m_next = nullptr;
        link = next;
    }
}

int32_t RefCounted::AddRef()
{
    return ++m_refCount;
}

int32_t RefCounted::Release()
{
    if (m_refCount == 1)
    {
        m_refCount = -2;
        delete this;
        return 0;
    }
    return --m_refCount;
}

int32_t RefCounted::GetRefCount() const
{
    return m_refCount;
}

WeakLink* RefCounted::GetWeakList() const
{
    return m_weakList;
}

void RefCounted::SetWeakList(WeakLink* head)
{
    m_weakList = head;
}

} // namespace Aerie
