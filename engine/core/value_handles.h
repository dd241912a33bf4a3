#pragma once

#include "engine/core/micro_buffer.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
class IValue;
class IValueIterator;
class SmartValue;

// Read-only handle on a node of a JSON-like value tree. Every query on a handle without a node gives a
// neutral answer (null, false, 0 or the caller's default), so a chain of lookups into a tree that lacks
// the path ends in a null handle instead of a crash.
class SmartConstValue
{
public:
    SmartConstValue();
    explicit SmartConstValue(const IValue* node);
    SmartConstValue(const SmartValue& other);
    SmartConstValue(const SmartConstValue& other);
    SmartConstValue& operator=(const SmartConstValue& other);
    // Polymorphic so that handles can be stored and copied through base pointers.
    virtual ~SmartConstValue();

    void SetPtr(const SmartConstValue& other);
    const IValue* GetPtr() const { return m_node.GetPtr(); }

    bool IsNull() const;
    bool IsBool() const;
    bool IsNumber() const;
    bool IsString() const;
    bool IsArray() const;
    bool IsObject() const;

    const char* AsString(const char* def) const;
    int AsInt(int def) const;
    unsigned AsUInt(unsigned def) const;
    float AsFloat(float def) const;
    bool AsBool(bool def) const;

    SmartConstValue GetMember(const char* name) const;
    SmartConstValue GetMember(int index) const;
    SmartConstValue GetMemberAt(unsigned index) const;
    SmartConstValue GetMemberName(unsigned index) const;
    SmartConstValue operator[](const char* name) const;
    SmartConstValue operator[](int index) const;
    int GetMemberCount() const;
    bool HasMember(const char* name) const;

    // A new empty node of the node's library, or a deep copy of the node; null for a null handle.
    SmartValue CreateValue() const;
    SmartValue CreateCopy() const;

private:
    SmartPtr<const IValue> m_node;
};

// Writable handle. Copies share the node, so a change made through one handle is seen through every
// handle of that node. Assignments of values write into the node and keep the handle on it.
//
// Assigning one handle to another depends on what is assigned to: a handle variable (an lvalue) is
// re-pointed at the other node, so walking down a tree with `node = node["child"]` leaves the tree
// alone; a temporary handle, as member access returns it, has its node overwritten with a copy of the
// other node's value, so `root["a"] = other["b"]` writes. Assigning a SmartConstValue always writes.
class SmartValue
{
public:
    SmartValue();
    explicit SmartValue(IValue* node);
    SmartValue(const SmartValue& other);
    SmartValue(SmartValue&& other) noexcept;
    virtual ~SmartValue();

    IValue* GetPtr() const { return m_node.GetPtr(); }

    bool IsNull() const;
    bool IsBool() const;
    bool IsNumber() const;
    bool IsString() const;
    bool IsArray() const;
    bool IsObject() const;

    const char* AsString(const char* def) const;
    int AsInt(int def) const;
    unsigned AsUInt(unsigned def) const;
    float AsFloat(float def) const;
    bool AsBool(bool def) const;

    // Writable member access: the node's library decides what a missing member becomes (an added null
    // member for the online client's values).
    SmartValue GetMember(const char* name) const;
    SmartValue GetMember(int index) const;
    SmartValue GetMemberAt(unsigned index) const;
    SmartConstValue GetMemberName(unsigned index) const;
    SmartValue operator[](const char* name) const;
    SmartValue operator[](int index) const;
    int GetMemberCount() const;
    bool HasMember(const char* name) const;

    SmartValue CreateValue() const;
    SmartValue CreateCopy() const;

    // Writes through a null handle change nothing.
    SmartValue& operator=(const SmartValue& other) &;
    SmartValue& operator=(const SmartValue& other) &&;
    SmartValue& operator=(const char* text);
    SmartValue& operator=(int number);
    SmartValue& operator=(unsigned number);
    SmartValue& operator=(double number);
    SmartValue& operator=(bool flag);
    SmartValue& operator=(const SmartConstValue& other);

private:
    SmartPtr<IValue> m_node;
};

// A node library's position in an object's members or an array's elements. ValueIterator keeps a copy
// of it in its own storage, so the object must be copyable into raw bytes of GetSize() (aligned for a
// pointer) and must not point into itself.
class IValueIterator
{
public:
    virtual ~IValueIterator() {}

    virtual IValueIterator* CopyTo(void* storage) const = 0;
    virtual unsigned GetSize() const = 0;

    // Two iterators are at the same place when they walk the same node and stand at the same position.
    virtual const IValue* GetContainer() const = 0;
    virtual unsigned GetPosition() const = 0;
    virtual void Next() = 0;

    // The element or member here; a null handle past the end or once the container changed.
    virtual SmartValue GetValue() const = 0;
    // The member's name here (objects only); a null handle otherwise.
    virtual SmartConstValue GetKey() const = 0;
};

// Walks the members of a node. The library's iterator object is kept inside the handle when it fits in
// 64 bytes, so iterating costs no allocation.
template <typename T>
class ValueIterator
{
public:
    ValueIterator() = default;
    explicit ValueIterator(const IValueIterator* iterator) { Place(iterator); }
    ValueIterator(const ValueIterator& other) { Place(other.m_iterator); }
    ValueIterator& operator=(const ValueIterator& other)
    {
        if (this != &other)
        {
            Destroy();
            Place(other.m_iterator);
        }
        return *this;
    }
    virtual ~ValueIterator() { Destroy(); }

    virtual IValueIterator* GetIterator() const { return m_iterator; }

    T operator*() const { return m_iterator ? T(m_iterator->GetValue()) : T(); }
    ValueIterator& operator++()
    {
        if (m_iterator)
            m_iterator->Next();
        return *this;
    }
    bool operator==(const ValueIterator& other) const
    {
        if (!m_iterator || !other.m_iterator)
            return m_iterator == other.m_iterator;
        return m_iterator->GetContainer() == other.m_iterator->GetContainer() &&
               m_iterator->GetPosition() == other.m_iterator->GetPosition();
    }
    bool operator!=(const ValueIterator& other) const { return !(*this == other); }

private:
    void Place(const IValueIterator* source)
    {
        if (!source)
            return;
        m_storage.Resize(source->GetSize(), 0);
        m_iterator = source->CopyTo(m_storage.GetPtr());
    }

    // The object was built with placement new, so only its destructor runs; the bytes go with the buffer.
    void Destroy()
    {
        if (m_iterator)
            m_iterator->~IValueIterator();
        m_iterator = nullptr;
        m_storage.Resize(0, 0);
    }

    using Storage = MicroBuffer<unsigned char, 64u>;
    // The in-place bytes share a union with the heap pointer, which makes them pointer-aligned.
    static_assert(alignof(Storage) >= alignof(void*));

    Storage m_storage;
    IValueIterator* m_iterator = nullptr;
};

// A node of a JSON-like value tree. The implementation lives with the library that holds the tree; engine
// code sees nodes only through SmartConstValue and SmartValue. Member access returns a handle on a new
// node for the member; a missing member reads as a node whose IsNull() is true.
class IValue : public virtual ReferenceCounter
{
public:
    IValue() = default;
    IValue(const IValue&) = delete;
    IValue& operator=(const IValue&) = delete;
    virtual ~IValue() {}

    // Tells node libraries apart without RTTI: nodes answering the same tag may be handed to each
    // other's PushBack, assignments and comparison; a library refuses nodes of another.
    virtual const void* _GetLibraryTag() const = 0;

    // A node of the same library that reads as null.
    virtual SmartConstValue GetNullValue() const = 0;
    virtual SmartValue CreateValue() const = 0;
    virtual SmartValue CreateCopy() const = 0;

    virtual bool IsNull() const = 0;
    virtual bool IsBool() const = 0;
    virtual bool IsNumber() const = 0;
    virtual bool IsString() const = 0;
    virtual bool IsArray() const = 0;
    virtual bool IsObject() const = 0;

    // Each returns the value converted, or the default when the node holds no value of that kind.
    virtual const char* AsSizedString(unsigned& length) const = 0;
    virtual const char* AsString(const char* def) const = 0;
    virtual int AsInt(int def) const = 0;
    virtual unsigned AsUInt(unsigned def) const = 0;
    virtual float AsFloat(float def) const = 0;
    virtual double AsDouble(double def) const = 0;
    virtual bool AsBool(bool def) const = 0;

    virtual SmartConstValue GetMemberName(unsigned index) const = 0;
    virtual SmartValue GetMember(const char* name) = 0;
    virtual SmartValue GetMember(int index) = 0;
    virtual SmartValue GetMemberAt(unsigned index) = 0;
    virtual SmartConstValue GetMember(const char* name) const = 0;
    virtual SmartConstValue GetMember(int index) const = 0;
    virtual SmartConstValue GetMemberAt(unsigned index) const = 0;
    virtual int GetMemberCount() const = 0;

    virtual void PushBack(const char* text) = 0;
    virtual void PushBack(int number) = 0;
    virtual void PushBack(unsigned number) = 0;
    virtual void PushBack(double number) = 0;
    virtual void PushBack(float number) = 0;
    virtual void PushBack(bool flag) = 0;
    virtual void PushBack(const SmartConstValue& value) = 0;
    virtual void PushBack(const SmartValue& value) = 0;
    virtual void SetSizedString(const char* text, unsigned length) = 0;

    virtual IValue& operator=(const char* text) = 0;
    virtual IValue& operator=(int number) = 0;
    virtual IValue& operator=(unsigned number) = 0;
    virtual IValue& operator=(double number) = 0;
    virtual IValue& operator=(float number) = 0;
    virtual IValue& operator=(bool flag) = 0;
    virtual IValue& operator=(const SmartValue& value) = 0;
    virtual IValue& operator=(const SmartConstValue& value) = 0;

    virtual bool operator==(const SmartConstValue& other) const = 0;

    virtual SmartValue operator[](const char* name) = 0;
    virtual SmartValue operator[](int index) = 0;
    virtual SmartConstValue operator[](const char* name) const = 0;
    virtual SmartConstValue operator[](int index) const = 0;

    virtual bool HasMember(const char* name) const = 0;
    virtual bool HasMember(int index) const = 0;
    virtual bool HasIndex(unsigned index) const = 0;

    virtual ValueIterator<SmartValue> Begin() const = 0;
    virtual ValueIterator<SmartValue> End() const = 0;
};

} // namespace Plinth
