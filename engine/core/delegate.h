/*
 * Wraps a callable of one signature in a value that can be copied, compared and called. Each
 * Delegate constructor that is given a target builds the callee class for that kind of target and
 * hands it to a StackAllocatedPointer, which copies it into its own storage or onto the heap. Call
 * reaches the target through the virtual Invoke, copying runs the virtual Clone, which makes the
 * placement choice again, and equality compares type ids before Equals may downcast. Copies
 * therefore never share a callee, though copies of a plain member delegate still point to the same
 * outside object.
 */
#pragma once

#include "engine/core/profiling_watch.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/type_info.h"
#include "engine/core/weak_ptr.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Plinth
{
// Holds one polymorphic object of base class T, in its own N bytes when the object is small
// enough and on the heap otherwise. T must offer Clone(StackAllocatedPointer&) const, which
// rebuilds the object into another holder by the same rule.
template <typename T, unsigned N>
class StackAllocatedPointer
{
public:
    // Starts in the heap state with a null pointer, so Get gives null and Delete has nothing to
    // free.
    StackAllocatedPointer() { m_buffer.m_pointer = nullptr; }
    // The default constructor has to run first, because the assignment calls Delete, which reads
    // the flag and the pointer.
    StackAllocatedPointer(const StackAllocatedPointer& other) : StackAllocatedPointer() { *this = other; }
    ~StackAllocatedPointer() { Delete(); }

    StackAllocatedPointer& operator=(const StackAllocatedPointer& other)
    {
        // Without this check Delete would destroy the very object that is about to be cloned.
        if (this == &other)
            return *this;
        Delete();
        // The concrete object copies itself through CopyConstruct, so its real type is kept. An
        // empty source leaves this holder empty, as Delete left it.
        if (const T* source = other.Get())
            source->Clone(*this);
        return *this;
    }

    // Destroys the held object and goes back to empty, so calling it twice is harmless. A heap
    // object is deleted through a T*, so T needs a virtual destructor.
    void Delete()
    {
        if (m_isHeapOrEmpty)
            delete m_buffer.m_pointer;
        else
            _InPlace()->~T();
        m_isHeapOrEmpty = true;
        m_buffer.m_pointer = nullptr;
    }

    // Only objects strictly smaller than the storage go in place.
    template <typename U>
    void CopyConstruct(const U& object)
    {
        // The old object has to go first, since the new one may be built in the same bytes.
        Delete();
        // With N at 32, a 16-byte object goes in place, while one of exactly 32 bytes already goes
        // to the heap. The alignment test keeps out types that need more than the union provides.
        if constexpr (sizeof(U) < N && alignof(U) <= alignof(PointerBufferUnion))
        {
            U* built = ::new (static_cast<void*>(m_buffer.m_bytes)) U(object);
            // The in-place object is reached as a T at the start of the storage.
            if (static_cast<void*>(static_cast<T*>(built)) == static_cast<void*>(m_buffer.m_bytes))
            {
                m_isHeapOrEmpty = false;
                return;
            }
            // The T part does not begin at the first byte, as can happen with several base
            // classes, so _InPlace would give a wrong address. The copy is undone and made again
            // on the heap.
            built->~U();
        }
        m_buffer.m_pointer = new U(object);
        m_isHeapOrEmpty = true;
    }

    // Gives a mutable pointer even from a const holder, which lets Delegate::Call be const
    // although Invoke is not.
    T* Get() const { return m_isHeapOrEmpty ? m_buffer.m_pointer : _InPlace(); }
    bool IsInPlace() const { return !m_isHeapOrEmpty; }

private:
    // Both cases share this storage, and m_isHeapOrEmpty alone tells which member may be read.
    union PointerBufferUnion
    {
        T* m_pointer;
        alignas(void*) unsigned char m_bytes[N];
    };

    // Valid only while m_isHeapOrEmpty is false. The launder call is needed because the bytes now
    // hold an object of another type than the array declared there.
    T* _InPlace() const
    {
        return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(m_buffer.m_bytes)));
    }

    PointerBufferUnion m_buffer;
    // True when the union holds a heap pointer (null meaning empty).
    bool m_isHeapOrEmpty = true;
};

// Left undefined, so only function signatures compile; the specialisation below splits them into
// result and argument types.
template <typename Signature>
class Delegate;

// A type-erased callable: a free function, a member function on an object (plain, const, held
// strongly or weakly), or a member function of a copied closure object.
template <typename R, typename... Args>
class Delegate<R(Args...)>
{
public:
    // Declared ahead because Holder names this class while its own Clone takes a Holder.
    class BaseDelegate;
    using Holder = StackAllocatedPointer<BaseDelegate, 32u>;

    class BaseDelegate
    {
    public:
        virtual ~BaseDelegate() = default;
        virtual void Clone(Holder& target) const = 0;
        virtual R Invoke(Args... args) = 0;
        // The TypeInfo id of the concrete callee class; Equals is only asked of equal ids.
        virtual unsigned GetTypeId() const = 0;
        virtual bool Equals(const BaseDelegate& other) const = 0;
    };

    // A vtable pointer and a function pointer make 16 bytes on a 64-bit target, below the 32-byte
    // limit, so this callee is stored in place.
    class Global : public BaseDelegate
    {
    public:
        using Function = R (*)(Args...);
        explicit Global(Function function) : m_function(function) {}
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        R Invoke(Args... args) override { return m_function(std::forward<Args>(args)...); }
        unsigned GetTypeId() const override { return TypeInfo<Global>::Get(); }
        bool Equals(const BaseDelegate& other) const override
        {
            return m_function == static_cast<const Global&>(other).m_function;
        }

    private:
        Function m_function;
    };

    // Keeps a bare pointer without ownership, so the object must be alive at each Invoke. Where a
    // member function pointer takes two words on a 64-bit target, the size is 8 + 8 + 16 = 32
    // bytes, which is not strictly below 32, so it goes to the heap.
    template <typename T>
    class Callee : public BaseDelegate
    {
    public:
        using Method = R (T::*)(Args...);
        Callee(T* object, Method method) : m_object(object), m_method(method) {}
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        R Invoke(Args... args) override { return (m_object->*m_method)(std::forward<Args>(args)...); }
        unsigned GetTypeId() const override { return TypeInfo<Callee>::Get(); }
        bool Equals(const BaseDelegate& other) const override
        {
            const Callee& callee = static_cast<const Callee&>(other);
            return m_object == callee.m_object && m_method == callee.m_method;
        }

    private:
        T* m_object;
        Method m_method;
    };

    // Separate from Callee because a pointer to a const method is another type. Its type id
    // differs too, so it never equals a Callee, even for the same object.
    template <typename T>
    class ConstCallee : public BaseDelegate
    {
    public:
        using Method = R (T::*)(Args...) const;
        ConstCallee(const T* object, Method method) : m_object(object), m_method(method) {}
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        R Invoke(Args... args) override { return (m_object->*m_method)(std::forward<Args>(args)...); }
        unsigned GetTypeId() const override { return TypeInfo<ConstCallee>::Get(); }
        bool Equals(const BaseDelegate& other) const override
        {
            const ConstCallee& callee = static_cast<const ConstCallee&>(other);
            return m_object == callee.m_object && m_method == callee.m_method;
        }

    private:
        const T* m_object;
        Method m_method;
    };

    // Two closure copies name the same target when they compare equal; closures without an
    // equality operator compare by their bytes when they are plain data (captured pointers,
    // references and values), and are otherwise only equal to themselves.
    template <typename T>
    class CopyCallee : public BaseDelegate
    {
    public:
        using Method = R (T::*)(Args...) const;
        // The closure is copied here and again by each Clone. Values it captured are then separate
        // in each delegate, while references it captured still lead to the original variables.
        CopyCallee(const T& closure, Method method) : m_closure(closure), m_method(method) {}
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        R Invoke(Args... args) override { return (m_closure.*m_method)(std::forward<Args>(args)...); }
        unsigned GetTypeId() const override { return TypeInfo<CopyCallee>::Get(); }
        bool Equals(const BaseDelegate& other) const override
        {
            const CopyCallee& callee = static_cast<const CopyCallee&>(other);
            if (m_method != callee.m_method)
                return false;
            // The branch is picked at compile time for each closure type. Delegate::operator== has
            // already settled the case of one and the same callee, so a closure holding, say, a
            // std::string by value ends in the last branch with false: a copied delegate does not
            // equal its source.
            if constexpr (requires(const T& a, const T& b) { static_cast<bool>(a == b); })
                return static_cast<bool>(m_closure == callee.m_closure);
            else if constexpr (std::is_trivially_copyable_v<T>)
                return std::memcmp(&m_closure, &callee.m_closure, sizeof(T)) == 0;
            else
                return this == &callee;
        }

    private:
        T m_closure;
        Method m_method;
    };

    // Only the SmartPtr and WeakPtr specialisations have a body; they differ in whether the
    // delegate keeps its target alive.
    template <typename T, typename Reference>
    class ReferencedCallee;

    template <typename T>
    class ReferencedCallee<T, SmartPtr<T>> : public BaseDelegate
    {
    public:
        using Method = R (T::*)(Args...);
        ReferencedCallee(const SmartPtr<T>& object, Method method) : m_object(object), m_method(method) {}
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        R Invoke(Args... args) override
        {
            // A delegate built from a null SmartPtr is not empty, so Delegate::Call does not catch
            // this case. R() is also valid when R is void.
            if (!m_object)
                return R();
            return (m_object.GetPtr()->*m_method)(std::forward<Args>(args)...);
        }
        unsigned GetTypeId() const override { return TypeInfo<ReferencedCallee>::Get(); }
        bool Equals(const BaseDelegate& other) const override
        {
            const ReferencedCallee& callee = static_cast<const ReferencedCallee&>(other);
            return m_method == callee.m_method && m_object.GetPtr() == callee.m_object.GetPtr();
        }

    private:
        SmartPtr<T> m_object;
        Method m_method;
    };

    template <typename T>
    class ReferencedCallee<T, WeakPtr<T>> : public BaseDelegate
    {
    public:
        using Method = R (T::*)(Args...);
        ReferencedCallee(const WeakPtr<T>& object, Method method) : m_object(object), m_method(method) {}
        void Clone(Holder& target) const override { target.CopyConstruct(*this); }
        R Invoke(Args... args) override
        {
            // Held strongly for the call, so the target cannot die half way through it.
            SmartPtr<T> strong = m_object.Lock();
            // An expired target turns the call into a no-op with a zero-valued result; the
            // delegate itself still does not count as empty.
            if (!strong)
                return R();
            return (strong.GetPtr()->*m_method)(std::forward<Args>(args)...);
        }
        unsigned GetTypeId() const override { return TypeInfo<ReferencedCallee>::Get(); }
        bool Equals(const BaseDelegate& other) const override
        {
            const ReferencedCallee& callee = static_cast<const ReferencedCallee&>(other);
            if (m_method != callee.m_method)
                return false;
            // Compares what both sides point to now, so two expired targets both lock to null and
            // are equal when the methods match.
            SmartPtr<T> mine = m_object.Lock();
            SmartPtr<T> theirs = callee.m_object.Lock();
            return mine.GetPtr() == theirs.GetPtr();
        }

    private:
        WeakPtr<T> m_object;
        Method m_method;
    };

    Delegate() = default;

    // A null function leaves the delegate empty, so Call gives the zero value instead of jumping
    // through null.
    Delegate(R (*function)(Args...))
    {
        if (function != nullptr)
            m_callee.CopyConstruct(Global(function));
    }

    // T is deduced from both arguments and must agree: a pointer to a derived object with a method
    // pointer of its base class does not compile without a cast. The object must not be null, as
    // Invoke does not check it.
    template <typename T>
    Delegate(T* object, R (T::*method)(Args...))
    {
        m_callee.CopyConstruct(Callee<T>(object, method));
    }

    template <typename T>
    Delegate(const T* object, R (T::*method)(Args...) const)
    {
        m_callee.CopyConstruct(ConstCallee<T>(object, method));
    }

    // Takes a lambda together with the address of its operator(). A mutable lambda does not fit,
    // because its operator() is not const.
    template <typename T>
    Delegate(const T& closure, R (T::*method)(Args...) const)
    {
        m_callee.CopyConstruct(CopyCallee<T>(closure, method));
    }

    template <typename T>
    Delegate(const SmartPtr<T>& object, R (T::*method)(Args...))
    {
        m_callee.CopyConstruct(ReferencedCallee<T, SmartPtr<T>>(object, method));
    }

    template <typename T>
    Delegate(const WeakPtr<T>& object, R (T::*method)(Args...))
    {
        m_callee.CopyConstruct(ReferencedCallee<T, WeakPtr<T>>(object, method));
    }

    // Copying goes through Holder and so clones the callee; emptying one delegate later leaves the
    // other untouched.
    Delegate(const Delegate&) = default;
    Delegate& operator=(const Delegate&) = default;

    // An empty delegate does nothing and gives a zero-valued result.
    R Call(Args... args) const
    {
        [[maybe_unused]] Internal::ProfiledResourceWatchStackItem watch(nullptr);
        // The callee runs where it is stored, so the delegate must not be reassigned or destroyed
        // until the call returns.
        BaseDelegate* callee = m_callee.Get();
        if (callee == nullptr)
        {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        return callee->Invoke(std::forward<Args>(args)...);
    }

    // For callers that already know the delegate holds a callee.
    R CallNoNullCheck(Args... args) const { return m_callee.Get()->Invoke(std::forward<Args>(args)...); }

    R operator()(Args... args) const { return Call(std::forward<Args>(args)...); }

    bool IsEmpty() const { return m_callee.Get() == nullptr; }

    bool operator==(const Delegate& other) const
    {
        const BaseDelegate* mine = m_callee.Get();
        const BaseDelegate* theirs = other.m_callee.Get();
        // Covers two empty delegates, where both pointers are null, and a delegate compared with
        // itself.
        if (mine == theirs)
            return true;
        if (mine == nullptr || theirs == nullptr)
            return false;
        // Equals casts without checking, so it may run only after the ids match. A free function
        // compared with a member delegate stops at the ids.
        return mine->GetTypeId() == theirs->GetTypeId() && mine->Equals(*theirs);
    }

    // Whether the callee lives inside the delegate rather than on the heap.
    bool IsStoredInPlace() const { return m_callee.IsInPlace(); }

private:
    Holder m_callee;
};

// The older by-arity names for the same types.
template <typename R>
using Delegate0 = Delegate<R()>;
template <typename R, typename A1>
using Delegate1 = Delegate<R(A1)>;
template <typename R, typename A1, typename A2>
using Delegate2 = Delegate<R(A1, A2)>;
template <typename R, typename A1, typename A2, typename A3>
using Delegate3 = Delegate<R(A1, A2, A3)>;
template <typename R, typename A1, typename A2, typename A3, typename A4>
using Delegate4 = Delegate<R(A1, A2, A3, A4)>;
template <typename R, typename A1, typename A2, typename A3, typename A4, typename A5>
using Delegate5 = Delegate<R(A1, A2, A3, A4, A5)>;
template <typename R, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6>
using Delegate6 = Delegate<R(A1, A2, A3, A4, A5, A6)>;
template <typename R, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6,
          typename A7>
using Delegate7 = Delegate<R(A1, A2, A3, A4, A5, A6, A7)>;
} // namespace Plinth
