/*
 * Presents a jsoncpp value through the engine's value interface. Parse or the public constructor
 * copies the JSON once into a shared root, and const member reads then make small nodes that point
 * into that root and keep it alive. A read that finds nothing gives a node holding JSON null, so
 * chained const reads need no check at each step.
 */
#pragma once

// A read-only value tree over a jsoncpp value, for tests and fuzzers that hand configuration to code
// taking a SmartConstValue. A member read is a node on the same shared tree, so that walking a large
// tree costs what it costs over the program's own trees, not a copy a step; writes are ignored.

#include "engine/core/value_handles.h"

#include <json/json.h>

#include <cstring>
#include <memory>
#include <string>

namespace Plinth
{
namespace Testing
{
class JsonTreeNode : public IValue
{
public:
    explicit JsonTreeNode(const Json::Value& value)
        : m_root(std::make_shared<const Json::Value>(value)), m_value(*m_root)
    {
    }

    // The tree of a JSON text; a null tree when the text does not parse.
    static SmartConstValue Parse(const std::string& text)
    {
        Json::CharReaderBuilder builder;
        Json::Value root;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // A failed parse may leave the root partly filled, so it is reset to null.
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            root = Json::Value();
        return SmartConstValue(new JsonTreeNode(root));
    }

    // The address is the tag, the same one for each node of this class.
    const void* _GetLibraryTag() const override { return &s_tag; }
    SmartConstValue GetNullValue() const override { return SmartConstValue(new JsonTreeNode(Json::Value())); }
    SmartValue CreateValue() const override { return SmartValue(new JsonTreeNode(Json::Value())); }
    // The copy gets a root of its own holding just this node's subtree.
    SmartValue CreateCopy() const override { return SmartValue(new JsonTreeNode(m_value)); }

    bool IsNull() const override { return m_value.isNull(); }
    bool IsBool() const override { return m_value.isBool(); }
    // True and false count as bools and not as numbers, so AsFloat and AsDouble give the default
    // for them.
    bool IsNumber() const override { return m_value.isNumeric() && !m_value.isBool(); }
    bool IsString() const override { return m_value.isString(); }
    bool IsArray() const override { return m_value.isArray(); }
    bool IsObject() const override { return m_value.isObject(); }

    const char* AsSizedString(unsigned& length) const override
    {
        if (!m_value.isString())
        {
            length = 0;
            return "";
        }
        // Measured up to the first zero byte, so the length agrees with what AsString's reader
        // sees.
        length = static_cast<unsigned>(std::strlen(m_value.asCString()));
        return m_value.asCString();
    }
    const char* AsString(const char* def) const override
    {
        return m_value.isString() ? m_value.asCString() : def;
    }
    // The value must fit the type or the default is given: 3000000000 reads through AsUInt but not
    // AsInt, and 2.5 through neither.
    int AsInt(int def) const override { return m_value.isInt() ? m_value.asInt() : def; }
    unsigned AsUInt(unsigned def) const override { return m_value.isUInt() ? m_value.asUInt() : def; }
    float AsFloat(float def) const override { return IsNumber() ? m_value.asFloat() : def; }
    double AsDouble(double def) const override { return IsNumber() ? m_value.asDouble() : def; }
    bool AsBool(bool def) const override { return m_value.isBool() ? m_value.asBool() : def; }

    SmartConstValue GetMemberName(unsigned index) const override
    {
        if (!m_value.isObject() || index >= m_value.size())
            return GetNullValue();
        // The name becomes a string node with its own small root, independent of this tree.
        return SmartConstValue(new JsonTreeNode(Json::Value(MemberAt(index).name())));
    }
    // The non-const reads give an empty handle, not a null node. Reading has to go through a const
    // node or a SmartConstValue.
    SmartValue GetMember(const char*) override { return SmartValue(); }
    SmartValue GetMember(int) override { return SmartValue(); }
    SmartValue GetMemberAt(unsigned) override { return SmartValue(); }
    SmartConstValue GetMember(const char* name) const override
    {
        // jsoncpp raises an error when a value such as an array is asked for a name, so the type
        // is tested first.
        return m_value.isObject() && m_value.isMember(name)
                   ? SmartConstValue(new JsonTreeNode(m_root, m_value[name]))
                   : GetNullValue();
    }
    SmartConstValue GetMember(int index) const override
    {
        return index >= 0 ? GetMemberAt(static_cast<unsigned>(index)) : GetNullValue();
    }
    // Takes array elements, or object members in the same order as GetMemberName. For
    // {"b":1,"a":2}, position 0 is the name "a" and the value 2.
    SmartConstValue GetMemberAt(unsigned index) const override
    {
        if (m_value.isArray() && index < m_value.size())
            return SmartConstValue(new JsonTreeNode(m_root, m_value[index]));
        if (m_value.isObject() && index < m_value.size())
            return SmartConstValue(new JsonTreeNode(m_root, *MemberAt(index)));
        return GetNullValue();
    }
    int GetMemberCount() const override
    {
        return m_value.isArray() || m_value.isObject() ? static_cast<int>(m_value.size()) : 0;
    }

    void PushBack(const char*) override {}
    void PushBack(int) override {}
    void PushBack(unsigned) override {}
    void PushBack(double) override {}
    void PushBack(float) override {}
    void PushBack(bool) override {}
    void PushBack(const SmartConstValue&) override {}
    void PushBack(const SmartValue&) override {}
    void SetSizedString(const char*, unsigned) override {}

    IValue& operator=(const char*) override { return *this; }
    IValue& operator=(int) override { return *this; }
    IValue& operator=(unsigned) override { return *this; }
    IValue& operator=(double) override { return *this; }
    IValue& operator=(float) override { return *this; }
    IValue& operator=(bool) override { return *this; }
    IValue& operator=(const SmartValue&) override { return *this; }
    IValue& operator=(const SmartConstValue&) override { return *this; }

    // Compares identity, not content: two reads of one member make two nodes, and these are not
    // equal.
    bool operator==(const SmartConstValue& other) const override { return other.GetPtr() == this; }

    SmartValue operator[](const char*) override { return SmartValue(); }
    SmartValue operator[](int) override { return SmartValue(); }
    SmartConstValue operator[](const char* name) const override { return GetMember(name); }
    SmartConstValue operator[](int index) const override { return GetMember(index); }

    bool HasMember(const char* name) const override { return m_value.isObject() && m_value.isMember(name); }
    bool HasMember(int index) const override { return index >= 0 && HasIndex(static_cast<unsigned>(index)); }
    // Positions in an object don't count here, though GetMemberAt accepts them.
    bool HasIndex(unsigned index) const override { return m_value.isArray() && index < m_value.size(); }

    // The iterators carry no position in the tree; members are walked with GetMemberCount and
    // GetMemberAt.
    ValueIterator<SmartValue> Begin() const override { return ValueIterator<SmartValue>(); }
    ValueIterator<SmartValue> End() const override { return ValueIterator<SmartValue>(); }

private:
    // The value must lie inside the root, since holding the root is what keeps the reference
    // valid.
    JsonTreeNode(const std::shared_ptr<const Json::Value>& root, const Json::Value& value)
        : m_root(root), m_value(value)
    {
    }

    // An object's member by position, in the order of its names, without listing them all.
    Json::Value::const_iterator MemberAt(unsigned index) const
    {
        // The caller has checked that the index is below the size. Each call steps from the start,
        // so visiting 4 members this way takes 0+1+2+3 = 6 steps.
        Json::Value::const_iterator member = m_value.begin();
        for (unsigned i = 0; i < index; ++i)
            ++member;
        return member;
    }

    static inline const int s_tag = 0;
    // Must stay declared before m_value: members are initialised in declaration order, and the
    // public constructor binds m_value to *m_root.
    std::shared_ptr<const Json::Value> m_root;
    const Json::Value& m_value;
};
} // namespace Testing
} // namespace Plinth
