/*
 * Keeps a process-wide table of named variable nodes and reads them back as int, text or bool. The
 * table holds each node strongly, while a reader caches its node weakly and converts it on demand
 * by the type the node reports. A missing or destroyed node, or an unknown type, reads as 0, empty
 * text or false. The conversions do not repeat the lookup, so a reader whose node died needs
 * TryGetVar or SetNewVarName to find a replacement.
 */
#include "engine/core/registered_var.h"

#include "engine/core/type_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
// The manager's constructor is private and this struct is its friend, so the static in GetInstance
// can build one through it.
struct RegisteredVarManagerHolder
{
    RegisteredVarManager manager;
};

RegisteredVarManager* RegisteredVarManager::GetInstance()
{
    static RegisteredVarManagerHolder s_holder;
    return &s_holder.manager;
}

void RegisteredVarManager::RegisterVar(const AsciiString& name, const SmartPtr<IRegisteredVarNode>& node)
{
    m_variables.insert_or_assign(name, node);
}

bool RegisteredVarManager::GetValue(const AsciiString& name, WeakPtr<IRegisteredVarNode>& out) const
{
    const auto found = m_variables.find(name);
    if (found == m_variables.end())
        return false;
    out = found->second;
    return true;
}

RegisteredVarReader::RegisteredVarReader(const AsciiString& name) : m_name(name)
{
    TryGetVar();
}

bool RegisteredVarReader::TryGetVar()
{
    // A live cached node ends the search: after the name is registered again, the reader stays on
    // the old node while something still holds it strongly.
    if (m_node.IsValid())
        return true;
    return RegisteredVarManager::GetInstance()->GetValue(m_name, m_node);
}

bool RegisteredVarReader::SetNewVarName(const AsciiString& name)
{
    // Without this reset, TryGetVar would accept the old name's live node and skip the new lookup.
    m_node.Reset();
    m_name = name;
    return TryGetVar();
}

int RegisteredVarReader::ToS32() const
{
    const SmartPtr<IRegisteredVarNode> node = m_node.Lock();
    if (!node)
        return 0;
    switch (node->GetType())
    {
    case IRegisteredVarNode::TypeS32:
        return node->GetS32();
    case IRegisteredVarNode::TypeU32:
        // Values above 2147483647 come out negative: 4000000000 - 4294967296 = -294967296.
        return static_cast<int>(node->GetU32());
    case IRegisteredVarNode::TypeFloat:
    {
        // Out-of-range floats (and NaN) would make the conversion undefined; clamp them instead.
        const float value = node->GetFloat();
        // Written as a negated test so that NaN, for which every ordering comparison is false,
        // enters this branch too.
        if (!(value > -2147483648.0f))
            return value != value ? 0 : -2147483647 - 1;
        // The largest int has no exact float, so the bound is the next power of two; 1e20 is
        // clamped, while -2.75 truncates to -2.
        if (value >= 2147483648.0f)
            return 2147483647;
        return static_cast<int>(value);
    }
    case IRegisteredVarNode::TypeString:
    {
        // atoi's reading (leading blanks, sign, digits) without its undefined overflow.
        const long value = std::strtol(node->GetString()._GetPtr(), nullptr, 10);
        if (value > 2147483647L)
            return 2147483647;
        if (value < -2147483647L - 1)
            return -2147483647 - 1;
        return static_cast<int>(value);
    }
    case IRegisteredVarNode::TypeBool:
        return node->GetBool() ? 1 : 0;
    default:
        return 0;
    }
}

AsciiString RegisteredVarReader::ToString() const
{
    const SmartPtr<IRegisteredVarNode> node = m_node.Lock();
    AsciiString text;
    if (!node)
        return text;
    switch (node->GetType())
    {
    case IRegisteredVarNode::TypeS32:
        text.Append(node->GetS32());
        break;
    case IRegisteredVarNode::TypeU32:
        text.Append(node->GetU32());
        break;
    case IRegisteredVarNode::TypeFloat:
        text.Append(node->GetFloat());
        break;
    case IRegisteredVarNode::TypeString:
        text = node->GetString();
        break;
    case IRegisteredVarNode::TypeBool:
        text.Append(node->GetBool());
        break;
    default:
        break;
    }
    return text;
}

bool RegisteredVarReader::ToBool() const
{
    const SmartPtr<IRegisteredVarNode> node = m_node.Lock();
    if (!node)
        return false;
    switch (node->GetType())
    {
    case IRegisteredVarNode::TypeS32:
        return node->GetS32() != 0;
    case IRegisteredVarNode::TypeU32:
        return node->GetU32() != 0;
    case IRegisteredVarNode::TypeFloat:
        return node->GetFloat() != 0.0f;
    case IRegisteredVarNode::TypeString:
        // The match is exact: "True" and "42abc" are false, although ToS32 reads 42 from the
        // latter.
        return std::strcmp(node->GetString()._GetPtr(), "true") == 0;
    case IRegisteredVarNode::TypeBool:
        return node->GetBool();
    default:
        return false;
    }
}
} // namespace Plinth
