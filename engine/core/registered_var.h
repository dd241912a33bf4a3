#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"

#include <map>

namespace Plinth
{
// A named variable that other parts of the engine read by name without linking to its owner.
class IRegisteredVarNode : public virtual ReferenceCounter
{
public:
    enum Type : int
    {
        TypeS32 = 1,
        TypeU32 = 2,
        TypeFloat = 3,
        TypeString = 4,
        TypeBool = 5,
    };

    virtual ~IRegisteredVarNode() = default;
    virtual int GetType() const = 0;
    virtual int GetS32() const = 0;
    virtual unsigned GetU32() const = 0;
    virtual float GetFloat() const = 0;
    virtual AsciiString GetString() const = 0;
    virtual bool GetBool() const = 0;
};

class RegisteredVarManager
{
public:
    static RegisteredVarManager* GetInstance();

    // Makes the name refer to the node, replacing (and releasing) any node registered before.
    void RegisterVar(const AsciiString& name, const SmartPtr<IRegisteredVarNode>& node);

    // False when the name is unknown; names match exactly, letter case included.
    bool GetValue(const AsciiString& name, WeakPtr<IRegisteredVarNode>& out) const;

private:
    RegisteredVarManager() = default;
    friend struct RegisteredVarManagerHolder;

    std::map<AsciiString, SmartPtr<IRegisteredVarNode>> m_variables;
};

// Looks a variable up once and converts its value on demand; holds it weakly, so a variable that
// was replaced and destroyed since is looked up again instead of being read after free.
class RegisteredVarReader
{
public:
    RegisteredVarReader() = default;
    explicit RegisteredVarReader(const AsciiString& name);
    ~RegisteredVarReader() = default;

    bool TryGetVar();
    bool SetNewVarName(const AsciiString& name);

    int ToS32() const;
    AsciiString ToString() const;
    bool ToBool() const;

private:
    AsciiString m_name;
    WeakPtr<IRegisteredVarNode> m_node;
};
} // namespace Plinth
