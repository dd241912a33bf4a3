#pragma once

#include <cstdint>

#include "online/client/core/ref_counted.h"
#include "online/client/json/istring.h"

namespace Aerie
{

class IValue;

enum JsonType : int32_t
{
    JsonType_Null = 0,
    JsonType_Object = 1,
    JsonType_Array = 2,
    JsonType_Bool = 3,
    JsonType_Int = 4,
    JsonType_Double = 5,
    JsonType_UInt = 6,
    JsonType_String = 7,
};

// Walks an Object's members in hash order or an Array's elements. An iterator remembers the
// container's change counter and stops being valid when members or elements are added or removed.
class ValueIterator
{
public:
    enum Kind : uint8_t
    {
        Kind_Empty,
        Kind_Object,
        Kind_Array,
    };

    ValueIterator() = default;
    ValueIterator(const IValue* container, Kind kind, uint32_t position, uint32_t changeCount)
        : m_container(container), m_position(position), m_changeCount(changeCount), m_kind(kind)
    {
    }

    bool IsValid() const;
    // The member or element here; null past the end or when the iterator is stale.
    IValue* GetValue() const;
    // The key of the member here (Objects only); null otherwise.
    IValue* GetKey() const;
    uint32_t GetPosition() const { return m_position; }

    IValue* operator*() const { return GetValue(); }
    ValueIterator& operator++()
    {
        ++m_position;
        return *this;
    }
    bool operator==(const ValueIterator& other) const
    {
        return m_kind == other.m_kind && (m_kind == Kind_Empty || m_position == other.m_position);
    }
    bool operator!=(const ValueIterator& other) const { return !(*this == other); }

private:
    const IValue* m_container = nullptr;
    uint32_t m_position = 0;
    uint32_t m_changeCount = 0;
    Kind m_kind = Kind_Empty;
};

// The library's JSON value interface. Reading never fails (a missing member reads as null, a wrong
// type as the caller's default) and writing through an accessor reshapes the value into whatever
// container the access needs. Accessors hand out plain pointers owned by the container.
class IValue
{
public:
    virtual ~IValue() = default;
    IValue() = default;
    IValue(const IValue&) = default;
    IValue& operator=(const IValue&) = delete;

    // Life and references.
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t GetRefCount() const = 0;
    virtual WeakLink* GetWeakList() const = 0;
    virtual void SetWeakList(WeakLink* head) = 0;

    // Factories and text. The factories return values holding one reference for the caller.
    virtual IValue* Null() const = 0;
    virtual IValue* CreateValue() const = 0;
    virtual IValue* CreateCopy() const = 0;
    virtual IValue* CreateFromJson(const char* text) const = 0;
    virtual bool Parse(const char* text) = 0;
    virtual IString* ToString() const = 0;

    // Links and hash.
    virtual IValue* GetParent() const = 0;
    virtual IValue* GetKey() const = 0;
    virtual uint32_t GetHash() const = 0;

    // Type tests.
    virtual bool IsNull() const = 0;
    virtual bool IsBool() const = 0;
    virtual bool IsNumber() const = 0;
    virtual bool IsString() const = 0;
    virtual bool IsArray() const = 0;
    virtual bool IsObject() const = 0;
    virtual bool IsNumeric() const = 0;
    virtual bool IsInt() const = 0;
    virtual bool IsUInt() const = 0;

    // Readings.
    virtual const char* AsSizedString(uint32_t* length) const = 0;
    virtual const char* AsString(const char* defaultValue = nullptr) const = 0;
    virtual int32_t AsInt(int32_t defaultValue = 0) const = 0;
    virtual uint32_t AsUInt(uint32_t defaultValue = 0) const = 0;
    virtual double AsFloat(double defaultValue = 0.0) const = 0;
    virtual double AsDouble(double defaultValue = 0.0) const = 0;
    virtual bool AsBool(bool defaultValue = false) const = 0;

    // Membership.
    virtual bool HasMember(const char* name) const = 0;
    virtual bool HasMember(int32_t key) const = 0;
    virtual bool HasIndex(uint32_t index) const = 0;
    virtual ValueIterator Begin() const = 0;
    virtual ValueIterator End() const = 0;

    // Access.
    virtual IValue* GetMemberName(uint32_t position) = 0;
    virtual IValue* GetMember(const char* name) = 0;
    virtual IValue* GetMember(int32_t index) = 0;
    virtual IValue* GetMemberAt(uint32_t position) = 0;
    virtual IValue* GetObjectMember(const char* name) = 0;
    virtual IValue* GetObjectMember(int32_t index) = 0;
    virtual IValue* GetAt(uint32_t position) = 0;
    virtual uint32_t Size() const = 0;

    // Array edits.
    virtual void PushBack(const char* text) = 0;
    virtual void PushBack(int32_t number) = 0;
    virtual void PushBack(uint32_t number) = 0;
    virtual void PushBack(double number) = 0;
    virtual void PushBack(bool flag) = 0;
    virtual void PushBack(const IValue& value) = 0;
    virtual void PushFront(const char* text) = 0;
    virtual void PushFront(int32_t number) = 0;
    virtual void PushFront(uint32_t number) = 0;
    virtual void PushFront(double number) = 0;
    virtual void PushFront(bool flag) = 0;
    virtual void PushFront(const IValue& value) = 0;
    virtual void PopBack() = 0;
    virtual void PopFront() = 0;
    virtual void RemoveAt(uint32_t position) = 0;
    virtual void RemoveMember(int32_t key) = 0;
    virtual void RemoveMember(const char* name) = 0;
    virtual void Append(const IValue& array) = 0;
    virtual void AppendString(const char* text) = 0;
    virtual void SetSizedString(const char* bytes, uint32_t length) = 0;

    // Assignment.
    virtual IValue& operator=(const char* text) = 0;
    virtual IValue& operator=(int32_t number) = 0;
    virtual IValue& operator=(uint32_t number) = 0;
    virtual IValue& operator=(double number) = 0;
    virtual IValue& operator=(bool flag) = 0;
    virtual void Assign(const IValue& other) = 0;

    // Comparison.
    virtual bool operator!=(const IValue& other) const = 0;
    virtual bool operator==(const IValue& other) const = 0;
    virtual bool operator<(const IValue& other) const = 0;
    virtual bool operator>(const IValue& other) const = 0;
    virtual bool operator<=(const IValue& other) const = 0;
    virtual bool operator>=(const IValue& other) const = 0;

    // Arithmetic assignment.
    virtual IValue& operator+=(const IValue& other) = 0;
    virtual IValue& operator-=(const IValue& other) = 0;
    virtual IValue& operator*=(const IValue& other) = 0;
    virtual IValue& operator/=(const IValue& other) = 0;
    virtual IValue& operator%=(const IValue& other) = 0;

    // Shorthands.
    virtual IValue& operator[](const char* name) = 0;
    virtual IValue& operator[](int32_t index) = 0;
    virtual IValue* ObjectAt(const char* name) = 0;
    virtual IValue* ObjectAt(int32_t index) = 0;
};

} // namespace Aerie
