/*
 * Text lives in a new[] buffer that ends in a zero, copied by one constructor and taken over by
 * Adopt, and the destructor frees either kind alike.
 */
#include "online/client/json/istring.h"

#include <cstring>

namespace Aerie
{

String::String(const char* text)
{
    // Null text gives an empty string, not a null buffer.
    const size_t length = text ? std::strlen(text) : 0;
    m_text = new char[length + 1];
    if (length)
        std::memcpy(m_text, text, length);
    m_text[length] = 0;
    m_length = static_cast<uint32_t>(length);
}

String::~String()
{
    delete[] m_text;
}

String* String::Adopt(char* buffer, uint32_t length)
{
    return new String(buffer, length);
}

const char* String::GetSizedString(uint32_t* length) const
{
    if (length)
        *length = m_length;
    return m_text;
}

} // namespace Aerie
