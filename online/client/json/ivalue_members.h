#pragma once

// Reading a member out of a reply or a stored document without growing it: IValue::GetMember adds
// a missing member, which a read must never do to the service's replies or the kept data.

#include "online/client/json/ivalue.h"

namespace Aerie
{

// The member, or null when the value is not an object or has no such member.
inline IValue* Member(IValue* object, const char* name)
{
    if (object == nullptr || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// The member's text, or null when it is missing or not a string.
inline const char* StringMember(IValue* object, const char* name)
{
    IValue* value = Member(object, name);
    return value != nullptr && value->IsString() ? value->AsString("") : nullptr;
}

} // namespace Aerie
