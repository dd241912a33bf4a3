#pragma once

// Atomic operations on naturally aligned 32-bit words and pointers. Every operation is a full
// (sequentially consistent) barrier, so lock-free code built on them needs no extra fences.
// Compare-and-swap always takes (target, new value, expected value) and returns the value found
// in the target: the exchange happened exactly when that value equals the expected one.

namespace Plinth
{
namespace Interlocked
{
inline unsigned Increment(volatile unsigned* target)
{
    return __atomic_add_fetch(target, 1u, __ATOMIC_SEQ_CST);
}

inline unsigned Decrement(volatile unsigned* target)
{
    return __atomic_sub_fetch(target, 1u, __ATOMIC_SEQ_CST);
}

inline int Decrement(volatile int* target)
{
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

inline unsigned Swap(volatile unsigned* target, unsigned value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

inline void* Swap(void* volatile* target, void* value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

inline unsigned CAS(volatile unsigned* target, unsigned newValue, unsigned expected)
{
    __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

inline int CAS(volatile int* target, int newValue, int expected)
{
    __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

inline void* CAS(void* volatile* target, void* newValue, void* expected)
{
    __atomic_compare_exchange_n(target, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

// Plain reads and writes of words that other threads change through the operations above; they
// keep the access atomic so that a reader never sees a torn or stale-forever value.
inline unsigned Load(const volatile unsigned* source)
{
    return __atomic_load_n(source, __ATOMIC_SEQ_CST);
}

inline int Load(const volatile int* source)
{
    return __atomic_load_n(source, __ATOMIC_SEQ_CST);
}

inline void* Load(void* const volatile* source)
{
    return __atomic_load_n(source, __ATOMIC_SEQ_CST);
}

inline void Store(volatile unsigned* target, unsigned value)
{
    __atomic_store_n(target, value, __ATOMIC_SEQ_CST);
}

inline void Store(volatile int* target, int value)
{
    __atomic_store_n(target, value, __ATOMIC_SEQ_CST);
}

inline void Store(void* volatile* target, void* value)
{
    __atomic_store_n(target, value, __ATOMIC_SEQ_CST);
}
} // namespace Interlocked
} // namespace Plinth

// The older free-function forms, still used across the engine.
inline unsigned SafeSwap(volatile unsigned& target, unsigned value)
{
    return Plinth::Interlocked::Swap(&target, value);
}

inline void* SafeSwapPointer(void** target, void* value)
{
    return Plinth::Interlocked::Swap(target, value);
}

inline unsigned SafeCompareAndSwap(volatile unsigned& target, unsigned newValue, unsigned expected)
{
    return Plinth::Interlocked::CAS(&target, newValue, expected);
}

inline void* SafeCompareAndSwapPointer(void** target, void* newValue, void* expected)
{
    return Plinth::Interlocked::CAS(target, newValue, expected);
}

inline bool SafeCompareAndSwapPointerB(void** target, void* newValue, void* expected)
{
    return Plinth::Interlocked::CAS(target, newValue, expected) == expected;
}
