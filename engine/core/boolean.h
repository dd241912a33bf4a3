#pragma once

namespace Plinth
{

// A boolean stored as a 32-bit word (non-zero is true), so data streams read and write it as four bytes.
class Boolean
{
public:
    constexpr Boolean() : m_value(0) {}
    constexpr Boolean(bool value) : m_value(value ? 1u : 0u) {}

    constexpr operator bool() const { return m_value != 0; }
    constexpr Boolean& operator=(bool value)
    {
        m_value = value ? 1u : 0u;
        return *this;
    }

    // The stored word as it travels through streams.
    constexpr unsigned int GetWord() const { return m_value; }
    constexpr void SetWord(unsigned int word) { m_value = word; }

private:
    unsigned int m_value;
};

static_assert(sizeof(Boolean) == 4, "Boolean travels through streams as four bytes");

} // namespace Plinth
