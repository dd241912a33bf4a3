#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"

namespace Aerie
{

class JsonReader;
class JsonWriter;

// The library's JSON value. Every element, member and key is a separate heap value held by one
// reference of its container; each knows its container through a weak owner link so that a change
// anywhere clears the cached hashes on the way up to the root.
//
// Object members are ordered by the 32-bit hash of their key's text and, among equal hashes, by the
// text itself: two keys are the same key exactly when their texts are the same bytes, so the string
// key "5", the Int key 5 and the UInt key 5 name one member while two different texts that happen to
// share a hash stay two members.
class JsonValue : public RefCounted, public IValue
{
public:
    // Index accessors grow an Array with Null elements up to the index they are given. An index
    // usually comes from data, so growth stops here: past it they answer the shared null instead of
    // allocating millions of elements for one number. Arrays read from text or pushed to are not
    // limited.
    static constexpr uint32_t kMaxIndexedGrowth = 65536;

    JsonValue();
    explicit JsonValue(const char* text);
    explicit JsonValue(int32_t number);
    explicit JsonValue(uint32_t number);
    explicit JsonValue(double number);
    explicit JsonValue(bool flag);
    // Deep copy: every key, member and element copied into new values linked to this one.
    JsonValue(const JsonValue& other);
    JsonValue& operator=(const JsonValue& other);
    ~JsonValue() override;

    // Life and references.
    int32_t AddRef() override { return RefCounted::AddRef(); }
    int32_t Release() override { return RefCounted::Release(); }
    int32_t GetRefCount() const override { return RefCounted::GetRefCount(); }
    WeakLink* GetWeakList() const override { return RefCounted::GetWeakList(); }
    void SetWeakList(WeakLink* head) override { RefCounted::SetWeakList(head); }

    // Factories and text.
    IValue* Null() const override;
    IValue* CreateValue() const override;
    IValue* CreateCopy() const override;
    IValue* CreateFromJson(const char* text) const override;
    bool Parse(const char* text) override;
    IString* ToString() const override;

    // Links and hash.
    IValue* GetParent() const override { return m_owner.Get(); }
    IValue* GetKey() const override { return m_key.Get(); }
    uint32_t GetHash() const override;

    // Type tests.
    bool IsNull() const override { return m_type == JsonType_Null; }
    bool IsBool() const override { return m_type == JsonType_Bool; }
    bool IsNumber() const override;
    bool IsString() const override { return m_type == JsonType_String; }
    bool IsArray() const override { return m_type == JsonType_Array; }
    bool IsObject() const override { return m_type == JsonType_Object; }
    bool IsNumeric() const override { return IsNumber(); }
    bool IsInt() const override;
    bool IsUInt() const override;

    // Readings.
    const char* AsSizedString(uint32_t* length) const override;
    const char* AsString(const char* defaultValue = nullptr) const override;
    int32_t AsInt(int32_t defaultValue = 0) const override;
    uint32_t AsUInt(uint32_t defaultValue = 0) const override;
    double AsFloat(double defaultValue = 0.0) const override { return AsDouble(defaultValue); }
    double AsDouble(double defaultValue = 0.0) const override;
    bool AsBool(bool defaultValue = false) const override;

    // Membership.
    bool HasMember(const char* name) const override;
    bool HasMember(int32_t key) const override;
    bool HasIndex(uint32_t index) const override;
    ValueIterator Begin() const override;
    ValueIterator End() const override;

    // Access.
    IValue* GetMemberName(uint32_t position) override;
    IValue* GetMember(const char* name) override;
    IValue* GetMember(int32_t index) override;
    IValue* GetMemberAt(uint32_t position) override;
    IValue* GetObjectMember(const char* name) override;
    IValue* GetObjectMember(int32_t index) override;
    IValue* GetAt(uint32_t position) override;
    uint32_t Size() const override;

    // Array edits.
    void PushBack(const char* text) override;
    void PushBack(int32_t number) override;
    void PushBack(uint32_t number) override;
    void PushBack(double number) override;
    void PushBack(bool flag) override;
    void PushBack(const IValue& value) override;
    void PushFront(const char* text) override;
    void PushFront(int32_t number) override;
    void PushFront(uint32_t number) override;
    void PushFront(double number) override;
    void PushFront(bool flag) override;
    void PushFront(const IValue& value) override;
    void PopBack() override;
    void PopFront() override;
    void RemoveAt(uint32_t position) override;
    void RemoveMember(int32_t key) override;
    void RemoveMember(const char* name) override;
    void Append(const IValue& array) override;
    void AppendString(const char* text) override;
    void SetSizedString(const char* bytes, uint32_t length) override;

    // Assignment.
    JsonValue& operator=(const char* text) override;
    JsonValue& operator=(int32_t number) override;
    JsonValue& operator=(uint32_t number) override;
    JsonValue& operator=(double number) override;
    JsonValue& operator=(bool flag) override;
    void Assign(const IValue& other) override;

    // Comparison.
    bool operator!=(const IValue& other) const override { return !(*this == other); }
    bool operator==(const IValue& other) const override;
    // Two values of this type compare through the interface's comparison: without it, C++20 also
    // reads `a == b` reversed, as `b == a`, and finds both equally good.
    bool operator==(const JsonValue& other) const { return *this == static_cast<const IValue&>(other); }
    bool operator<(const IValue& other) const override;
    bool operator>(const IValue& other) const override;
    bool operator<=(const IValue& other) const override;
    bool operator>=(const IValue& other) const override;

    // Arithmetic assignment.
    JsonValue& operator+=(const IValue& other) override;
    JsonValue& operator-=(const IValue& other) override;
    JsonValue& operator*=(const IValue& other) override;
    JsonValue& operator/=(const IValue& other) override;
    JsonValue& operator%=(const IValue& other) override;

    // Shorthands.
    IValue& operator[](const char* name) override { return *GetMember(name); }
    IValue& operator[](int32_t index) override { return *GetMember(index); }
    IValue* ObjectAt(const char* name) override { return GetObjectMember(name); }
    IValue* ObjectAt(int32_t index) override { return GetObjectMember(index); }

    JsonType GetType() const { return m_type; }
    uint32_t GetChangeCount() const { return m_changeCount; }

    // The member of that name, or null: unlike GetMember, never adds one, and unlike HasMember
    // followed by GetMember, looks only once.
    IValue* FindMemberNamed(const char* name) const { return name ? FindMember(std::string_view(name)) : nullptr; }
    // Assign for a large value that mostly keeps its shape: members and elements found on both sides
    // are overwritten where they stand instead of being freed and made again, so only what differs
    // allocates. The result equals Assign's; a value held from inside keeps up with its new content.
    void AssignInPlace(const IValue& other);

protected:
    // The shared null: every change is refused.
    struct FrozenTag
    {
    };
    explicit JsonValue(FrozenTag);

private:
    friend class JsonReader;
    friend class JsonWriter;
    friend class ValueIterator;

    // Enough for the longest "%lf" or "%.4lf" text of a double (over 300 characters).
    static constexpr uint32_t kNumberTextSize = 512;

    struct KeyProbe
    {
        uint32_t hash;
        std::string_view text;
    };
    struct MapKey
    {
        uint32_t hash;
        const JsonValue* key; // the same value as Member::key
    };
    struct KeyLess
    {
        using is_transparent = void;
        bool operator()(const MapKey& a, const MapKey& b) const;
        bool operator()(const MapKey& a, const KeyProbe& b) const;
        bool operator()(const KeyProbe& a, const MapKey& b) const;
    };
    struct Member
    {
        StrongPtr<JsonValue> key;
        StrongPtr<JsonValue> value;
    };
    using MemberMap = std::map<MapKey, Member, KeyLess>;
    struct ObjectContent
    {
        MemberMap members;
        // Last position reached by position, so that walking positions in order costs one step each.
        MemberMap::iterator cursor;
        uint32_t cursorPosition = UINT32_MAX;
    };
    using ArrayContent = std::vector<StrongPtr<JsonValue>>;

    // The text a scalar's hash is computed from; for a key, also the text that tells keys apart.
    struct HashText
    {
        char buffer[kNumberTextSize];
        std::string_view Of(const JsonValue& value);
    };

    bool IsFrozen() const { return m_frozen; }
    bool IsContainer() const { return m_type == JsonType_Object || m_type == JsonType_Array; }
    void Reset();
    void InvalidateHash() const;
    void BecomeArray();
    void BecomeObject();
    void ConvertArrayToObject();
    void CopyContentFrom(const JsonValue& other);
    void TakeContentFrom(JsonValue& other);
    void OverwriteFrom(const JsonValue& other);
    bool IsInside(const JsonValue& container) const;
    void Changed();
    JsonValue* NewChild();
    void Adopt(JsonValue* child);
    static void Disown(JsonValue* child);

    JsonValue* FindMember(std::string_view text) const;
    JsonValue* FindMember(int32_t key) const;
    JsonValue* FindOrAddMember(const char* text, uint32_t length);
    JsonValue* FindOrAddMember(int32_t key);
    JsonValue* AddMember(const KeyProbe& probe, JsonValue* key, MemberMap::iterator hint);
    MemberMap::iterator MemberAtPosition(uint32_t position) const;
    void EraseMember(MemberMap::iterator it);
    // Element at index, growing the array with Null elements up to it within kMaxIndexedGrowth.
    IValue* ElementGrowing(uint32_t index);
    template <typename T>
    void Insert(bool front, T scalar);
    void InsertCopy(bool front, const IValue& value);
    void StoreArithmetic(double r);
    void ToInt();
    void ToUInt();
    void ToDouble();
    static bool Equivalent(const JsonValue& a, const JsonValue& b);

    WeakPtr<JsonValue> m_owner;
    WeakPtr<JsonValue> m_key;
    JsonType m_type = JsonType_Null;
    mutable uint32_t m_hash = 0;
    uint32_t m_changeCount = 0;
    // The cached hash is known; kept apart from m_hash because a hash can be 0 in its own right.
    mutable bool m_hashValid = false;
    bool m_frozen = false;
    union
    {
        bool m_bool;
        int32_t m_int;
        uint32_t m_uint;
        double m_double;
        std::string m_string;
        ObjectContent m_object;
        ArrayContent m_array;
    };
};

// Ignores references: for values embedded in other objects and for temporary probes that are passed
// where references are taken.
class EmbeddedJsonValue : public JsonValue
{
public:
    using JsonValue::JsonValue;
    using JsonValue::operator=;

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
};

// The one process-wide Null that accessors hand out for what is not there. Nothing changes it.
class NullJsonValue : public JsonValue
{
public:
    static NullJsonValue& Instance();

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }

private:
    NullJsonValue() : JsonValue(FrozenTag{}) {}
};

// A new Null heap value holding one reference for the caller.
IValue* CreateValue();

} // namespace Aerie
