/*
 * Wraps a JSON tree in read-only nodes behind the engine's value interface. MakeSettingsTree makes
 * the root, and each step to a member makes a new node holding its own copy of that part of the
 * tree. Reads that do not fit answer the caller's default or a null node, and the writing half of
 * the interface does nothing. Because a node never changes after it is built, its list of names
 * stays in step with its value.
 */
#include "game/core/settings_tree.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Plinth::SmartConstValue;
using Plinth::SmartValue;

// One node: its own copy of the JSON value, and of its members' names in the tree's order.
class SettingsNode : public Plinth::IValue
{
public:
    // The names are listed once, so GetMemberName and GetMemberAt mean the same member by the same
    // index. For anything but an object the list stays empty.
    explicit SettingsNode(const Json::Value& value) : m_value(value)
    {
        if (m_value.isObject())
            m_names = m_value.getMemberNames();
    }

    static SmartConstValue Make(const Json::Value& value) { return SmartConstValue(new SettingsNode(value)); }

    // The address of the static is the tag, shared by all nodes of this class; the number stored
    // there has no meaning.
    const void* _GetLibraryTag() const override { return &s_tag; }
    SmartConstValue GetNullValue() const override { return Make(Json::Value()); }
    SmartValue CreateValue() const override { return SmartValue(); }
    // The tree never changes, so a copy is a node of the same value; the settings manager keeps its
    // own copy of what a setting service hands it.
    SmartValue CreateCopy() const override { return SmartValue(new SettingsNode(m_value)); }

    bool IsNull() const override { return m_value.isNull(); }
    bool IsBool() const override { return m_value.isBool(); }
    bool IsNumber() const override
    {
        // The type is compared directly so that only these three count. A JSON true is no number,
        // and AsInt answers its default for it.
        const Json::ValueType type = m_value.type();
        return type == Json::intValue || type == Json::uintValue || type == Json::realValue;
    }
    bool IsString() const override { return m_value.isString(); }
    bool IsArray() const override { return m_value.isArray(); }
    bool IsObject() const override { return m_value.isObject(); }

    const char* AsSizedString(unsigned& length) const override
    {
        if (!m_value.isString())
        {
            length = 0;
            return nullptr;
        }
        const char* begin = nullptr;
        const char* end = nullptr;
        m_value.getString(&begin, &end);
        // The length comes from the two pointers, so a text with a NUL byte inside keeps its full
        // length. The pointer leads into this node's own value and is good only while the node
        // lives.
        length = static_cast<unsigned>(end - begin);
        return begin;
    }
    const char* AsString(const char* def) const override
    {
        return m_value.isString() ? m_value.asCString() : def;
    }
    int AsInt(int def) const override
    {
        const double number = AsDouble(0.0);
        // The range is checked before the cast because casting a double that does not fit is
        // undefined. 12.5 is cut to 12 and -3 is kept, while 1e12 answers the default.
        return IsNumber() && number >= INT_MIN && number <= INT_MAX ? static_cast<int>(number) : def;
    }
    unsigned AsUInt(unsigned def) const override
    {
        const double number = AsDouble(0.0);
        // A negative number answers the default: -1 does not become 4294967295.
        return IsNumber() && number >= 0.0 && number <= UINT_MAX ? static_cast<unsigned>(number) : def;
    }
    float AsFloat(float def) const override
    {
        return IsNumber() ? static_cast<float>(m_value.asDouble()) : def;
    }
    double AsDouble(double def) const override { return IsNumber() ? m_value.asDouble() : def; }
    // Only a JSON true or false counts; the number 1 and the text "true" both answer the default.
    bool AsBool(bool def) const override { return m_value.isBool() ? m_value.asBool() : def; }

    SmartConstValue GetMemberName(unsigned index) const override
    {
        return index < m_names.size() ? Make(Json::Value(m_names[index])) : GetNullValue();
    }
    // The overloads for a writable node answer an empty handle, so there is no node for a write to
    // reach. Readers need the const overloads below, for instance by turning the handle into a
    // SmartConstValue first.
    SmartValue GetMember(const char*) override { return SmartValue(); }
    SmartValue GetMember(int) override { return SmartValue(); }
    SmartValue GetMemberAt(unsigned) override { return SmartValue(); }
    SmartConstValue GetMember(const char* name) const override
    {
        // Members of anything but an object are not asked for: the JSON library refuses those reads.
        if (name == nullptr || !m_value.isObject() || !m_value.isMember(name))
            return GetNullValue();
        // This copies everything below the member, so code that reads many values from one branch
        // does better to keep its handle than to walk from the root each time. A member that is
        // present but null reads like a missing one here; HasMember tells them apart.
        return Make(m_value[name]);
    }
    SmartConstValue GetMember(int index) const override
    {
        if (index < 0)
            return GetNullValue();
        if (m_value.isArray())
            return static_cast<unsigned>(index) < m_value.size()
                       ? Make(m_value[static_cast<Json::ArrayIndex>(index)])
                       : GetNullValue();
        // An object can be indexed by number too, in the order of its names. The two functions do
        // not call each other endlessly: arrays are settled above, and GetMemberAt passes only
        // arrays back.
        return GetMemberAt(static_cast<unsigned>(index));
    }
    SmartConstValue GetMemberAt(unsigned index) const override
    {
        // The limit keeps the cast from going negative: 3000000000 becomes 2147483647, which is
        // then looked up like any other array index.
        if (m_value.isArray())
            return GetMember(static_cast<int>(std::min<unsigned>(index, INT_MAX)));
        // The list of names is empty for a number or a text, so each index there gives a null
        // node.
        return index < m_names.size() ? Make(m_value[m_names[index]]) : GetNullValue();
    }
    int GetMemberCount() const override
    {
        // Only arrays and objects have members, so a text counts 0 whatever its length.
        return m_value.isArray() || m_value.isObject() ? static_cast<int>(m_value.size()) : 0;
    }

    // The writers below are empty because the interface demands them. Giving one an effect would
    // also mean keeping m_names up to date.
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
    // Compares identity, not content. Two reads of the same member make two nodes, which are not
    // equal here even though their values are.
    bool operator==(const SmartConstValue& other) const override { return other.GetPtr() == this; }

    SmartValue operator[](const char*) override { return SmartValue(); }
    SmartValue operator[](int) override { return SmartValue(); }
    SmartConstValue operator[](const char* name) const override { return GetMember(name); }
    SmartConstValue operator[](int index) const override { return GetMember(index); }

    bool HasMember(const char* name) const override
    {
        return name != nullptr && m_value.isObject() && m_value.isMember(name);
    }
    // Works for arrays and objects alike. In a list of two, 0 and 1 are present, and 2 and -1 are
    // not.
    bool HasMember(int index) const override { return index >= 0 && HasIndex(static_cast<unsigned>(index)); }
    bool HasIndex(unsigned index) const override { return index < static_cast<unsigned>(GetMemberCount()); }

    Plinth::ValueIterator<SmartValue> Begin() const override { return {}; }
    Plinth::ValueIterator<SmartValue> End() const override { return {}; }

private:
    static inline int s_tag = 0;
    Json::Value m_value;
    std::vector<std::string> m_names;
};
} // namespace

// The tree is copied here, so the caller may change or drop its own afterwards.
Plinth::SmartConstValue MakeSettingsTree(const Json::Value& tree)
{
    return SettingsNode::Make(tree);
}
