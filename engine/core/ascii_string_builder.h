#pragma once

#include <string>

namespace Plinth
{

// Append-only text buffer for building long text; its capacity grows by half again each time.
class AsciiStringBuilder
{
public:
    explicit AsciiStringBuilder(unsigned int initialCapacity = 0);
    ~AsciiStringBuilder();

    void EnsureCapacity(unsigned int capacity);
    void Append(const char* text, unsigned int length);
    // A null text appends "NULL".
    void Append(const char* text);

    const char* c_str() const { return m_text.c_str(); }
    unsigned int GetLength() const { return static_cast<unsigned int>(m_text.size()); }
    unsigned int GetCapacity() const { return static_cast<unsigned int>(m_text.capacity()); }
    // Empties the text and keeps the capacity.
    void Clear();

private:
    std::string m_text;
};

} // namespace Plinth
