/*
 * Gives entities weak pointers that read null once the target is deleted. Each pointer is itself a
 * list node, so tracking needs no separate allocation.
 */
#pragma once

namespace Plinth
{
namespace GameCore
{
class GameCoreEntity;

// A node of an entity's intrusive list of weak references; the entity clears every node's target
// when it is deleted.
class IGameCoreEntityWeakPtr
{
public:
    IGameCoreEntityWeakPtr() = default;
    virtual ~IGameCoreEntityWeakPtr() { Detach(); }

    // Neighbouring nodes hold this node's address, so a copy would carry links that no neighbour
    // returns.
    IGameCoreEntityWeakPtr(const IGameCoreEntityWeakPtr&) = delete;
    IGameCoreEntityWeakPtr& operator=(const IGameCoreEntityWeakPtr&) = delete;

    // Forgets the target only if it is the entity being deleted; the links stay as they are.
    virtual void OnTargetDeleting(const GameCoreEntity* entity)
    {
        if (m_target == entity)
            m_target = nullptr;
    }
    virtual IGameCoreEntityWeakPtr* GetNext() const { return m_next; }
    virtual IGameCoreEntityWeakPtr* GetPrevious() const { return m_previous; }
    // Joins two nodes in both directions, leaving this node's previous and the other's next
    // untouched.
    virtual void LinkBefore(IGameCoreEntityWeakPtr& other)
    {
        m_next = &other;
        other.m_previous = this;
    }
    virtual void SetNext(IGameCoreEntityWeakPtr* next) { m_next = next; }
    virtual void SetPrevious(IGameCoreEntityWeakPtr* previous) { m_previous = previous; }

    void Detach();

protected:
    void SetTargetInternal(GameCoreEntity* target);
    GameCoreEntity* GetTargetInternal() const { return m_target; }

private:
    GameCoreEntity* m_target = nullptr;
    IGameCoreEntityWeakPtr* m_next = nullptr;
    IGameCoreEntityWeakPtr* m_previous = nullptr;
};

template <typename T>
class GameCoreEntityWeakPtr : public IGameCoreEntityWeakPtr
{
public:
    GameCoreEntityWeakPtr() = default;
    explicit GameCoreEntityWeakPtr(T* target) { Set(target); }

    // The cast adjusts no address, so the GameCoreEntity part must lie at the very start of T.
    void Set(T* target) { SetTargetInternal(reinterpret_cast<GameCoreEntity*>(target)); }
    T* Get() const { return reinterpret_cast<T*>(GetTargetInternal()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
};
} // namespace GameCore
} // namespace Plinth
