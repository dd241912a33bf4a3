#pragma once

#include <cstdint>

namespace Plinth
{
namespace utf8
{
// Decodes the code point at *cursor and moves the cursor past the bytes it accepted. A zero byte gives 0
// and leaves the cursor, so callers can loop until 0. Malformed sequences give U+FFFD; the cursor then
// stops on the byte that broke the sequence so the next call resynchronises there.
int32_t decode_next_unicode_character(const char** cursor);
} // namespace utf8

// A view of a zero-terminated UTF-8 text (not owned) with its code-point and byte counts.
class Utf8StringProxy
{
public:
    Utf8StringProxy() = default;
    Utf8StringProxy(const char* text) { *this = text; }
    Utf8StringProxy(const char* text, uint32_t characters, uint32_t bytes)
        : m_text(text), m_characters(characters), m_bytes(bytes)
    {
    }
    Utf8StringProxy(const Utf8StringProxy& other) = default;
    virtual ~Utf8StringProxy() = default;

    virtual const char* GetText() const { return m_text; }
    virtual Utf8StringProxy& operator=(const Utf8StringProxy& other);
    Utf8StringProxy& operator=(const char* text);

    uint32_t GetCharacterCount() const { return m_characters; }
    uint32_t GetByteLength() const { return m_bytes; }

protected:
    const char* m_text = nullptr;
    uint32_t m_characters = 0;
    uint32_t m_bytes = 0;
};

// Walks a proxy's text one code point at a time; the current code point is 0 at the end.
class Utf8StringIterator
{
public:
    void Init(const Utf8StringProxy& proxy);
    void Advance(int n = 1);

    int32_t GetCurrent() const { return m_current; }
    const char* GetCurrentPosition() const { return m_currentPosition; }

private:
    const char* m_nextPosition = nullptr;
    const char* m_currentPosition = nullptr;
    int32_t m_current = 0;
};
} // namespace Plinth
