#pragma once

#include "engine/core/interlocked.h"

namespace Plinth
{
class __WeakReferenceData;

// The counted base of every shared object. Classes derive from it virtually, so an object has one
// count however many of its bases are counted.
class ReferenceCounter
{
public:
    ReferenceCounter() = default;
    // A copy is a new object: it starts unreferenced and without weak pointers.
    ReferenceCounter(const ReferenceCounter&) {}
    ReferenceCounter& operator=(const ReferenceCounter&) { return *this; }
    virtual ~ReferenceCounter();

    // Runs each time the count rises from 0 to 1.
    virtual void OnFirstAddRef() {}
    virtual void DeleteSelf() { delete this; }

    unsigned AddRef();
    // Drops one reference; the new count, 0 when the object was destroyed.
    unsigned Release();
    unsigned GetRefCount() const { return Interlocked::Load(&m_refCount); }

    // The object's weak record, made on first use; the object keeps one reference on it.
    __WeakReferenceData* _GetWeakRecord();

private:
    volatile unsigned m_refCount = 0;
    // Owns one reference on the record; installed by compare-and-swap, so it stays a raw word.
    __WeakReferenceData* volatile m_weakRecord = nullptr;
};

// Shared by an object and the weak pointers to it, and outlives the object while any of them
// holds it.
class __WeakReferenceData : public ReferenceCounter
{
public:
    // Marks the alive count while the object's last release decides whether it really is the last,
    // and, beside it, a later release's request that it decide once more.
    static constexpr unsigned c_deciding = 0x80000000u;
    static constexpr unsigned c_decideAgain = 0x40000000u;

    // 1 while the object lives, +1 for each weak lock in progress, 0 once it is being destroyed.
    volatile unsigned m_aliveCount = 0;
};

// One reference held on an entity's behalf by the script side.
class LuaObjectHandle
{
public:
    LuaObjectHandle() = default;
    LuaObjectHandle(const LuaObjectHandle& other) { Set(other.m_object); }
    LuaObjectHandle& operator=(const LuaObjectHandle& other)
    {
        Set(other.m_object);
        return *this;
    }
    ~LuaObjectHandle() { Clear(); }

    void Set(ReferenceCounter* object);
    void Clear();
    ReferenceCounter* Get() const { return m_object; }

private:
    ReferenceCounter* m_object = nullptr;
};
} // namespace Plinth
