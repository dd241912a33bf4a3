/*
 * Forwards queries on a value tree from small handles to the node they hold, and answers neutrally
 * when they hold none. SmartConstValue holds a pointer to const, so its member lookups pick the
 * node's read-only overloads and yield read-only handles; SmartValue picks the writable ones. A
 * lookup returns a handle even when it finds nothing, so calls can be chained without checks in
 * between. Assignment either re-points a handle or writes into its node, depending on the types
 * and on whether the left side is a variable.
 */
#include "engine/core/value_handles.h"

namespace Plinth
{

// ---------------------------------------------------------------------------------------------------
// SmartConstValue

SmartConstValue::SmartConstValue() {}

SmartConstValue::SmartConstValue(const IValue* node) : m_node(node) {}

// Gives a read-only view of the same node, not a snapshot: later writes through the SmartValue
// show up here.
SmartConstValue::SmartConstValue(const SmartValue& other) : m_node(other.GetPtr()) {}

SmartConstValue::SmartConstValue(const SmartConstValue& other) : m_node(other.m_node) {}

// Re-points the handle and never writes, even on a temporary, unlike assignment to a SmartValue.
SmartConstValue& SmartConstValue::operator=(const SmartConstValue& other)
{
    m_node = other.m_node;
    return *this;
}

SmartConstValue::~SmartConstValue() {}

void SmartConstValue::SetPtr(const SmartConstValue& other)
{
    m_node = other.m_node;
}

bool SmartConstValue::IsNull() const
{
    // Callers can't tell a missing node from a node holding null here; GetPtr tells them apart.
    return !m_node || m_node->IsNull();
}

bool SmartConstValue::IsBool() const
{
    return m_node && m_node->IsBool();
}

bool SmartConstValue::IsNumber() const
{
    return m_node && m_node->IsNumber();
}

bool SmartConstValue::IsString() const
{
    return m_node && m_node->IsString();
}

bool SmartConstValue::IsArray() const
{
    return m_node && m_node->IsArray();
}

bool SmartConstValue::IsObject() const
{
    return m_node && m_node->IsObject();
}

const char* SmartConstValue::AsString(const char* def) const
{
    // The default is also passed to the node, which returns it when its value is of another kind,
    // so one argument covers both a missing node and a mismatch.
    return m_node ? m_node->AsString(def) : def;
}

int SmartConstValue::AsInt(int def) const
{
    return m_node ? m_node->AsInt(def) : def;
}

unsigned SmartConstValue::AsUInt(unsigned def) const
{
    return m_node ? m_node->AsUInt(def) : def;
}

float SmartConstValue::AsFloat(float def) const
{
    return m_node ? m_node->AsFloat(def) : def;
}

bool SmartConstValue::AsBool(bool def) const
{
    return m_node ? m_node->AsBool(def) : def;
}

SmartConstValue SmartConstValue::GetMember(const char* name) const
{
    return m_node ? m_node->GetMember(name) : SmartConstValue();
}

SmartConstValue SmartConstValue::GetMember(int index) const
{
    return m_node ? m_node->GetMember(index) : SmartConstValue();
}

SmartConstValue SmartConstValue::GetMemberAt(unsigned index) const
{
    return m_node ? m_node->GetMemberAt(index) : SmartConstValue();
}

SmartConstValue SmartConstValue::GetMemberName(unsigned index) const
{
    return m_node ? m_node->GetMemberName(index) : SmartConstValue();
}

SmartConstValue SmartConstValue::operator[](const char* name) const
{
    return m_node ? (*m_node)[name] : SmartConstValue();
}

SmartConstValue SmartConstValue::operator[](int index) const
{
    return m_node ? (*m_node)[index] : SmartConstValue();
}

int SmartConstValue::GetMemberCount() const
{
    // Zero without a node means that a loop over GetMemberAt simply doesn't run.
    return m_node ? m_node->GetMemberCount() : 0;
}

bool SmartConstValue::HasMember(const char* name) const
{
    return m_node && m_node->HasMember(name);
}

SmartValue SmartConstValue::CreateValue() const
{
    // New nodes come from the library of an existing one, so without a node there is nothing to
    // create from and the result is a null handle.
    return m_node ? m_node->CreateValue() : SmartValue();
}

SmartValue SmartConstValue::CreateCopy() const
{
    return m_node ? m_node->CreateCopy() : SmartValue();
}

// ---------------------------------------------------------------------------------------------------
// SmartValue

SmartValue::SmartValue() {}

SmartValue::SmartValue(IValue* node) : m_node(node) {}

SmartValue::SmartValue(const SmartValue& other) : m_node(other.m_node) {}

SmartValue::SmartValue(SmartValue&& other) noexcept : m_node(std::move(other.m_node)) {}

SmartValue::~SmartValue() {}

bool SmartValue::IsNull() const
{
    return !m_node || m_node->IsNull();
}

bool SmartValue::IsBool() const
{
    return m_node && m_node->IsBool();
}

bool SmartValue::IsNumber() const
{
    return m_node && m_node->IsNumber();
}

bool SmartValue::IsString() const
{
    return m_node && m_node->IsString();
}

bool SmartValue::IsArray() const
{
    return m_node && m_node->IsArray();
}

bool SmartValue::IsObject() const
{
    return m_node && m_node->IsObject();
}

const char* SmartValue::AsString(const char* def) const
{
    return m_node ? m_node->AsString(def) : def;
}

int SmartValue::AsInt(int def) const
{
    return m_node ? m_node->AsInt(def) : def;
}

unsigned SmartValue::AsUInt(unsigned def) const
{
    return m_node ? m_node->AsUInt(def) : def;
}

float SmartValue::AsFloat(float def) const
{
    return m_node ? m_node->AsFloat(def) : def;
}

bool SmartValue::AsBool(bool def) const
{
    return m_node ? m_node->AsBool(def) : def;
}

SmartValue SmartValue::GetMember(const char* name) const
{
    // m_node points to a non-const IValue, so this picks the overload that may add a missing
    // member. To probe a tree without changing it, go through SmartConstValue or ask HasMember
    // first.
    return m_node ? m_node->GetMember(name) : SmartValue();
}

SmartValue SmartValue::GetMember(int index) const
{
    return m_node ? m_node->GetMember(index) : SmartValue();
}

SmartValue SmartValue::GetMemberAt(unsigned index) const
{
    return m_node ? m_node->GetMemberAt(index) : SmartValue();
}

// Names come back read-only even from a writable handle.
SmartConstValue SmartValue::GetMemberName(unsigned index) const
{
    return m_node ? static_cast<const IValue&>(*m_node).GetMemberName(index) : SmartConstValue();
}

SmartValue SmartValue::operator[](const char* name) const
{
    return m_node ? (*m_node)[name] : SmartValue();
}

SmartValue SmartValue::operator[](int index) const
{
    return m_node ? (*m_node)[index] : SmartValue();
}

int SmartValue::GetMemberCount() const
{
    return m_node ? m_node->GetMemberCount() : 0;
}

bool SmartValue::HasMember(const char* name) const
{
    return m_node && m_node->HasMember(name);
}

SmartValue SmartValue::CreateValue() const
{
    return m_node ? m_node->CreateValue() : SmartValue();
}

SmartValue SmartValue::CreateCopy() const
{
    return m_node ? m_node->CreateCopy() : SmartValue();
}

// Chosen when the left side is a named handle. Only m_node changes; the node it pointed to before
// keeps its value.
SmartValue& SmartValue::operator=(const SmartValue& other) &
{
    m_node = other.m_node;
    return *this;
}

// Chosen when the left side is a temporary, as in root["a"] = other["b"]. Re-pointing it would be
// lost at the end of the statement, so the value goes into the node instead.
SmartValue& SmartValue::operator=(const SmartValue& other) &&
{
    if (m_node)
        *m_node = other;
    return *this;
}

// Has no & or && qualifier, so plain values are written into the node from named and temporary
// handles alike.
SmartValue& SmartValue::operator=(const char* text)
{
    if (m_node)
        *m_node = text;
    return *this;
}

SmartValue& SmartValue::operator=(int number)
{
    if (m_node)
        *m_node = number;
    return *this;
}

SmartValue& SmartValue::operator=(unsigned number)
{
    if (m_node)
        *m_node = number;
    return *this;
}

// Float arguments land here too, promoted to double, because the handle has no float overload.
SmartValue& SmartValue::operator=(double number)
{
    if (m_node)
        *m_node = number;
    return *this;
}

// The const char* overload keeps string literals away from here; without it they would convert to
// bool.
SmartValue& SmartValue::operator=(bool flag)
{
    if (m_node)
        *m_node = flag;
    return *this;
}

// Writes even when the left side is a named handle: a SmartValue can't be re-pointed at a node
// that is only reachable as const.
SmartValue& SmartValue::operator=(const SmartConstValue& other)
{
    if (m_node)
        *m_node = other;
    return *this;
}

} // namespace Plinth
