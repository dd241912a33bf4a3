/*
 * Decodes zero-terminated UTF-8, counts the code points for a text view and walks them one by one.
 * Counting and walking share the decoder, whose 0 result marks the end. Proxies and iterators
 * borrow the text, so it must outlive them.
 */
#include "engine/core/utf8_string.h"

#include <cstring>

namespace Plinth
{
namespace utf8
{
int32_t decode_next_unicode_character(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned char lead = *p;
    if (lead == 0)
        return 0;
    if (lead < 0x80)
    {
        *cursor += 1;
        return lead;
    }

    int continuations;
    int32_t value;
    if ((lead & 0xE0) == 0xC0)
    {
        continuations = 1;
        value = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        continuations = 2;
        value = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        continuations = 3;
        value = lead & 0x07;
    }
    else if ((lead & 0xFC) == 0xF8)
    {
        continuations = 4;
        value = lead & 0x03;
    }
    else if ((lead & 0xFE) == 0xFC)
    {
        // The six-byte form carries 1 + 5 * 6 = 31 bits, so even its largest value fits in
        // int32_t.
        continuations = 5;
        value = lead & 0x01;
    }
    else
    {
        *cursor += 1;
        return 0xFFFD;
    }

    ++p;
    for (int i = 0; i < continuations; ++i, ++p)
    {
        // Tested before the continuation check so that a truncated sequence reads as the end and
        // the cursor never passes the terminator.
        if (*p == 0)
        {
            *cursor = reinterpret_cast<const char*>(p);
            return 0;
        }
        if ((*p & 0xC0) != 0x80)
        {
            *cursor = reinterpret_cast<const char*>(p);
            return 0xFFFD;
        }
        // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (*p & 0x3F);
    }
    *cursor = reinterpret_cast<const char*>(p);

    // Refuses overlong forms, indexed by length: C0 80 would otherwise decode to 0 and look like
    // the end.
    static const int32_t smallest[] = {0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (value < smallest[continuations - 1])
        return 0xFFFD;
    if (continuations == 2 && ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF))
        return 0xFFFD;
    return value;
}
} // namespace utf8

Utf8StringProxy& Utf8StringProxy::operator=(const Utf8StringProxy& other)
{
    m_text = other.m_text;
    m_characters = other.m_characters;
    m_bytes = other.m_bytes;
    return *this;
}

Utf8StringProxy& Utf8StringProxy::operator=(const char* text)
{
    m_text = text;
    m_characters = 0;
    m_bytes = 0;
    if (text == nullptr)
        return *this;
    m_bytes = static_cast<uint32_t>(std::strlen(text));
    const char* cursor = text;
    while (utf8::decode_next_unicode_character(&cursor) != 0)
        ++m_characters;
    return *this;
}

void Utf8StringIterator::Init(const Utf8StringProxy& proxy)
{
    m_nextPosition = proxy.GetText();
    m_currentPosition = proxy.GetText();
    m_current = 0;
    // Zero bytes also covers null text, which must not be decoded.
    if (proxy.GetByteLength() != 0)
        Advance(1);
}

void Utf8StringIterator::Advance(int n)
{
    if (m_nextPosition == nullptr)
        return;
    for (int i = 0; i < n; ++i)
    {
        if (*m_currentPosition == 0)
            break;
        // Taking the old next position first keeps m_currentPosition on the first byte of
        // m_current.
        m_currentPosition = m_nextPosition;
        m_current = utf8::decode_next_unicode_character(&m_nextPosition);
    }
}
} // namespace Plinth
