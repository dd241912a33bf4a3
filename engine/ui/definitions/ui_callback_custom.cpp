/*
 * Holds the parts of a callback that do not depend on its parameter types: building the signature,
 * checking an argument count against it, and turning text into a bool or a float. The class
 * template in the header runs the count check first and the converters after it.
 */
#include "engine/ui/definitions/ui_callback_custom.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace Plinth
{
UICallbackParamTypes::UICallbackParamTypes(unsigned int optionalCount, const AsciiString& t1,
                                           const AsciiString& t2, const AsciiString& t3,
                                           const AsciiString& t4, const AsciiString& t5,
                                           const AsciiString& t6, const AsciiString& t7)
    : m_optional(optionalCount)
{
    // The first empty name ends the list, whatever follows it.
    for (const AsciiString* name : {&t1, &t2, &t3, &t4, &t5, &t6, &t7})
    {
        if (!AddParamTypeNameIfNotEmpty(*name))
            break;
    }
    // Needs the complete list, since the minimum is the name count less the optional ones: three
    // names with one optional give 2.
    InitMinParamsCount();
}

bool UICallbackParamTypes::AddParamTypeNameIfNotEmpty(const AsciiString& name)
{
    if (name.IsEmpty())
        return false;
    m_names.push_back(name);
    return true;
}

void UICallbackParamTypes::InitMinParamsCount()
{
    const unsigned int n = static_cast<unsigned int>(m_names.size());
    if (n >= m_optional)
    {
        m_minimum = n - m_optional;
        return;
    }
    m_names.clear();
    m_minimum = 0;
}

UICallbackGeneric::UICallbackGeneric(const AsciiString& name, const UICallbackParamTypes& types,
                                     const char* description)
    : m_name(name), m_types(types), m_description(description ? description : "")
{
}

bool UICallbackGeneric::CheckParameters(const Params& params) const
{
    const size_t count = params.size();
    const unsigned int minimum = m_types.GetMinParamsCount();
    const unsigned int maximum = m_types.GetMaxParamsCount();
    if (minimum != 0 && count < minimum)
        return false;
    // A maximum of 0 lets any count pass. With minimum 2 and maximum 3, only 2 and 3 do.
    if (maximum == 0)
        return true;
    return count <= maximum;
}

namespace UICallbackDetail
{
bool ConvertBool(const char* text)
{
    // Any other text, "yes" and "0" included, is false and not an error.
    return strcasecmp(text, "true") == 0 || std::strcmp(text, "1") == 0;
}

bool ConvertNumber(const char* text, float& out)
{
    // Trailing text is ignored: "12px" gives 12, while "px" fails and leaves out unchanged.
    return std::sscanf(text, "%f", &out) == 1;
}
} // namespace UICallbackDetail
} // namespace Plinth
