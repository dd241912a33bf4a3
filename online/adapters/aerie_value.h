#pragma once

#include "engine/core/value_handles.h"
#include "online/client/json/ivalue.h"

namespace Plinth
{

// The engine's value-tree node over one of the online client's JSON values. The node holds a reference
// on the client's value, so member handles stay usable after the tree they came from is dropped, and two
// nodes over the same client value see each other's changes.
//
// Writable member access follows the client's rules: it adds a missing member as null and reshapes a
// value into the container the access needs. Read-only access never changes the tree; what is missing
// reads as a node over the client's shared null.
class AerieValue : public IValue
{
public:
    // A new null value of its own.
    AerieValue();
    // Shares the client's value; null stands for the client's shared null, which nothing changes.
    explicit AerieValue(Aerie::IValue* value);
    ~AerieValue() override;

    // The client's value behind the node, for handing the tree back to the online client.
    Aerie::IValue* GetAerieValue() const { return m_value.Get(); }

    const void* _GetLibraryTag() const override;

    SmartConstValue GetNullValue() const override;
    SmartValue CreateValue() const override;
    SmartValue CreateCopy() const override;

    bool IsNull() const override { return m_value->IsNull(); }
    bool IsBool() const override { return m_value->IsBool(); }
    bool IsNumber() const override { return m_value->IsNumber(); }
    bool IsString() const override { return m_value->IsString(); }
    bool IsArray() const override { return m_value->IsArray(); }
    bool IsObject() const override { return m_value->IsObject(); }

    const char* AsSizedString(unsigned& length) const override;
    const char* AsString(const char* def) const override { return m_value->AsString(def); }
    int AsInt(int def) const override { return m_value->AsInt(def); }
    unsigned AsUInt(unsigned def) const override { return m_value->AsUInt(def); }
    float AsFloat(float def) const override { return static_cast<float>(m_value->AsFloat(def)); }
    double AsDouble(double def) const override { return m_value->AsDouble(def); }
    bool AsBool(bool def) const override { return m_value->AsBool(def); }

    SmartConstValue GetMemberName(unsigned index) const override;
    SmartValue GetMember(const char* name) override;
    SmartValue GetMember(int index) override;
    SmartValue GetMemberAt(unsigned index) override;
    SmartConstValue GetMember(const char* name) const override;
    SmartConstValue GetMember(int index) const override;
    SmartConstValue GetMemberAt(unsigned index) const override;
    int GetMemberCount() const override { return static_cast<int>(m_value->Size()); }

    void PushBack(const char* text) override { m_value->PushBack(text); }
    void PushBack(int number) override { m_value->PushBack(static_cast<int32_t>(number)); }
    void PushBack(unsigned number) override { m_value->PushBack(static_cast<uint32_t>(number)); }
    void PushBack(double number) override { m_value->PushBack(number); }
    void PushBack(float number) override { m_value->PushBack(static_cast<double>(number)); }
    void PushBack(bool flag) override { m_value->PushBack(flag); }
    void PushBack(const SmartConstValue& value) override;
    void PushBack(const SmartValue& value) override { PushBack(SmartConstValue(value)); }
    void SetSizedString(const char* text, unsigned length) override { m_value->SetSizedString(text, length); }

    IValue& operator=(const char* text) override;
    IValue& operator=(int number) override;
    IValue& operator=(unsigned number) override;
    IValue& operator=(double number) override;
    IValue& operator=(float number) override;
    IValue& operator=(bool flag) override;
    IValue& operator=(const SmartValue& value) override { return *this = SmartConstValue(value); }
    IValue& operator=(const SmartConstValue& value) override;

    bool operator==(const SmartConstValue& other) const override;

    SmartValue operator[](const char* name) override { return GetMember(name); }
    SmartValue operator[](int index) override { return GetMember(index); }
    SmartConstValue operator[](const char* name) const override { return GetMember(name); }
    SmartConstValue operator[](int index) const override { return GetMember(index); }

    bool HasMember(const char* name) const override { return name && m_value->HasMember(name); }
    bool HasMember(int index) const override { return m_value->HasMember(static_cast<int32_t>(index)); }
    bool HasIndex(unsigned index) const override { return m_value->HasIndex(index); }

    ValueIterator<SmartValue> Begin() const override;
    ValueIterator<SmartValue> End() const override;

    // The client's value of a node handed in, when the node is one of ours; null for a null handle or
    // a node of another library, whose layout is unknown here.
    static const Aerie::IValue* ClientValueOf(const SmartConstValue& value);

private:
    // Reading the client's containers goes through its non-const accessors; the callers here only use
    // them on members that exist, which the accessors return without change.
    Aerie::IValue* Mutable() const { return m_value.Get(); }
    static SmartValue Wrap(Aerie::IValue* value);
    static SmartValue Take(Aerie::IValue* created);

    Aerie::StrongPtr<Aerie::IValue> m_value;
};

} // namespace Plinth
