/*
 * Holds a callable of any type behind one signature. Storing it chooses the inline buffer or the
 * heap at compile time and points m_ops at a static table of functions made for that type; calls,
 * copies, moves and destruction then go through the table. A null m_ops means empty, and m_onHeap
 * tells which member of the union is live. CopyFrom and MoveFrom overwrite the storage without
 * destroying what is there, so a holder in use must be Reset first.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace Aerie
{

// Declared but not defined, so a template argument that is not a function signature does not
// compile.
template <typename Signature>
class Callback;

// A completion handler of any kind: a free function, an object with one of its member functions,
// or a functor. Callables up to 32 bytes live inside the holder, so handing a handler to the request
// queue makes no allocation; larger ones go to the heap. An empty holder is skipped by its caller.
template <typename Result, typename... Args>
class Callback<Result(Args...)>
{
public:
    static constexpr size_t c_inlineSize = 32;

    Callback() = default;
    Callback(std::nullptr_t) {}

    // Without this condition a non-const Callback would match F&& better than the copy
    // constructor, and the new holder would wrap the old one instead of copying its callable.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback>>>
    Callback(F&& callable)
    {
        Store(std::forward<F>(callable));
    }

    // An object's member function, called on that object (which must outlive the holder).
    template <typename T>
    Callback(T* object, Result (T::*method)(Args...))
    {
        Store([object, method](Args... args) -> Result { return (object->*method)(std::forward<Args>(args)...); });
    }

    Callback(const Callback& other) { CopyFrom(other); }
    Callback(Callback&& other) noexcept { MoveFrom(other); }
    ~Callback() { Reset(); }

    Callback& operator=(const Callback& other)
    {
        // Assigning a holder to itself would otherwise destroy the callable before it is copied.
        if (this != &other)
        {
            Reset();
            CopyFrom(other);
        }
        return *this;
    }
    Callback& operator=(Callback&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }

    bool IsEmpty() const { return m_ops == nullptr; }
    explicit operator bool() const { return m_ops != nullptr; }

    // Calling an empty holder does nothing and gives a default result.
    Result operator()(Args... args) const
    {
        if (m_ops == nullptr)
        {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result();
        }
        // The callable is run as non-const even through a const holder, so a mutable lambda can
        // change its own state.
        return m_ops->m_invoke(const_cast<Callback*>(this)->Target(), std::forward<Args>(args)...);
    }

    void Reset()
    {
        if (m_ops != nullptr)
        {
            m_ops->m_destroy(Target(), m_onHeap != 0);
            m_ops = nullptr;
            m_onHeap = 0;
        }
    }

private:
    struct Ops
    {
        Result (*m_invoke)(void* target, Args&&... args);
        void* (*m_copy)(const void* source, void* storage, bool onHeap);
        void* (*m_move)(void* source, void* storage, bool onHeap);
        void (*m_destroy)(void* target, bool onHeap);
    };

    // The holder's moves are noexcept and move an inline callable by its own constructor, so a
    // type whose move may throw goes to the heap, where only the pointer changes hands. A 64-byte
    // closure goes there for its size.
    template <typename F>
    static constexpr bool FitsInline = sizeof(F) <= c_inlineSize && alignof(F) <= alignof(std::max_align_t) &&
                                       std::is_nothrow_move_constructible_v<F>;

    template <typename F>
    struct OpsFor
    {
        static Result Invoke(void* target, Args&&... args)
        {
            return (*static_cast<F*>(target))(std::forward<Args>(args)...);
        }
        static void* Copy(const void* source, void* storage, bool onHeap)
        {
            if (onHeap)
                return new F(*static_cast<const F*>(source));
            return new (storage) F(*static_cast<const F*>(source));
        }
        static void* Move(void* source, void* storage, bool onHeap)
        {
            if (onHeap)
                return source;
            // The source stays alive in its moved-from state; MoveFrom destroys it next.
            return new (storage) F(std::move(*static_cast<F*>(source)));
        }
        static void Destroy(void* target, bool onHeap)
        {
            if (onHeap)
                delete static_cast<F*>(target);
            else
                static_cast<F*>(target)->~F();
        }
        static constexpr Ops c_ops = {&Invoke, &Copy, &Move, &Destroy};
    };

    template <typename F>
    void Store(F&& callable)
    {
        using Stored = std::decay_t<F>;
        // A null function or member pointer leaves the holder empty, so a call is skipped rather
        // than made through null.
        if constexpr (std::is_pointer_v<Stored> || std::is_member_pointer_v<Stored>)
        {
            if (callable == nullptr)
                return;
        }
        if constexpr (FitsInline<Stored>)
        {
            new (m_storage) Stored(std::forward<F>(callable));
            m_onHeap = 0;
        }
        else
        {
            m_heap = new Stored(std::forward<F>(callable));
            m_onHeap = 1;
        }
        m_ops = &OpsFor<Stored>::c_ops;
    }

    void* Target() { return m_onHeap != 0 ? m_heap : static_cast<void*>(m_storage); }
    const void* Target() const { return m_onHeap != 0 ? m_heap : static_cast<const void*>(m_storage); }

    void CopyFrom(const Callback& other)
    {
        if (other.m_ops == nullptr)
            return;
        // The copy may throw. m_ops is still null at this point, so a failed assignment leaves an
        // empty holder and not a half-made one.
        void* copy = other.m_ops->m_copy(other.Target(), m_storage, other.m_onHeap != 0);
        // Only a heap copy is recorded here: m_heap shares its bytes with m_storage, and writing
        // it after an inline copy would overwrite the callable just built.
        if (other.m_onHeap != 0)
            m_heap = copy;
        m_onHeap = other.m_onHeap;
        m_ops = other.m_ops;
    }

    void MoveFrom(Callback& other)
    {
        if (other.m_ops == nullptr)
            return;
        if (other.m_onHeap != 0)
        {
            // The heap object stays where it is and only its owner changes, so nothing is
            // allocated.
            m_heap = other.m_heap;
        }
        else
        {
            other.m_ops->m_move(other.m_storage, m_storage, false);
            other.m_ops->m_destroy(other.m_storage, false);
        }
        m_onHeap = other.m_onHeap;
        m_ops = other.m_ops;
        // Emptying the source keeps its destructor from destroying the callable a second time.
        other.m_ops = nullptr;
        other.m_onHeap = 0;
    }

    union
    {
        alignas(std::max_align_t) unsigned char m_storage[c_inlineSize];
        void* m_heap;
    };
    const Ops* m_ops = nullptr;
    uint8_t m_onHeap = 0;
};

} // namespace Aerie
