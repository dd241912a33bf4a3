/*
 * Grows a std::string in geometric steps so that repeated appends rarely reallocate. Both Append
 * overloads end in the sized one, which makes room through EnsureCapacity before it copies.
 */
#include "engine/core/ascii_string_builder.h"

#include <cstring>

namespace Plinth
{

AsciiStringBuilder::AsciiStringBuilder(unsigned int initialCapacity)
{
    EnsureCapacity(initialCapacity);
}

AsciiStringBuilder::~AsciiStringBuilder() = default;

void AsciiStringBuilder::EnsureCapacity(unsigned int capacity)
{
    unsigned long long current = m_text.capacity();
    if (current >= capacity)
    {
        return;
    }
    while (current < capacity)
    {
        // The + 1 lets growth start from 0 or 1. With capacity 15, a request for 30 goes to 23,
        // then 35.
        current = current * 3 / 2 + 1;
    }
    m_text.reserve(static_cast<std::string::size_type>(current));
}

void AsciiStringBuilder::Append(const char* text, unsigned int length)
{
    if (length == 0)
    {
        return;
    }
    EnsureCapacity(GetLength() + length + 1);
    m_text.append(text, length);
}

void AsciiStringBuilder::Append(const char* text)
{
    if (text == nullptr)
    {
        text = "NULL";
    }
    Append(text, static_cast<unsigned int>(std::strlen(text)));
}

void AsciiStringBuilder::Clear()
{
    m_text.clear();
}

} // namespace Plinth
