/*
 * Parses version text into four integers and compares versions part by part. TryParse runs a small
 * state machine over the characters, building each number with Accumulate and handing it to a
 * ComponentSink when a delimiter ends it. The sink clears the output first, so refused text leaves
 * the parts already stored and zeros after them. Parse and Deserialize go through the same path.
 */
#include "engine/core/version.h"

#include <climits>

namespace Plinth
{

namespace
{

constexpr int c_maxCharacters = 512;

int CompareComponent(int a, int b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only space and tab count as blank; a line break makes the text refused.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Collects components in order; the parser ends as soon as the fourth is stored.
class ComponentSink
{
public:
    explicit ComponentSink(Version& out) : m_out(out) { m_out = Version(); }

    int Count() const { return m_count; }
    bool Full() const { return m_count == 4; }

    void Store(int value)
    {
        // The table order fixes which field each stored number fills, counted by m_count.
        int* const slots[4] = {&m_out.m_major, &m_out.m_minor, &m_out.m_third, &m_out.m_fourth};
        if (m_count < 4)
        {
            *slots[m_count++] = value;
        }
    }

private:
    Version& m_out;
    int m_count = 0;
};

// Decimal accumulation, held at INT_MAX rather than overflowing.
void Accumulate(int& number, char digit)
{
    const int value = digit - '0';
    // The test comes before the multiplication so that it cannot overflow. With a 32-bit int,
    // 214748364 followed by 7 gives 2147483647, while a following 8 is held at INT_MAX, and
    // further digits keep it there.
    number = number > (INT_MAX - value) / 10 ? INT_MAX : number * 10 + value;
}

enum class State
{
    Waiting,
    InNumber,
    AfterNumber,
    InParentheses,
};

} // namespace

int Version::Compare(const Version& a, const Version& b)
{
    if (int result = CompareComponent(a.m_major, b.m_major))
    {
        return result;
    }
    if (int result = CompareComponent(a.m_minor, b.m_minor))
    {
        return result;
    }
    if (int result = CompareComponent(a.m_third, b.m_third))
    {
        return result;
    }
    return CompareComponent(a.m_fourth, b.m_fourth);
}

bool VersionParser::TryParse(const char* text, Version& out)
{
    ComponentSink sink(out);
    if (!text || !*text)
    {
        return false;
    }

    State state = State::Waiting;
    int number = 0;
    for (int i = 0;; ++i)
    {
        // Past the character limit the text counts as ended.
        const char c = i < c_maxCharacters ? text[i] : '\0';
        switch (state)
        {
        case State::Waiting:
            if (IsDigit(c))
            {
                number = 0;
                Accumulate(number, c);
                state = State::InNumber;
            }
            else if (c == '\0')
            {
                // Ending here is accepted, so "1." and text of only blanks both succeed.
                return true;
            }
            else if (!IsBlank(c) && c != '.')
            {
                return false;
            }
            break;

        case State::InNumber:
        case State::AfterNumber:
            // Digits continue a number only directly after another digit. In "1 2" the blank has
            // moved the state on, so the 2 is refused.
            if (state == State::InNumber && IsDigit(c))
            {
                Accumulate(number, c);
            }
            else if (c == '.' || c == '\0')
            {
                sink.Store(number);
                if (sink.Full() || c == '\0')
                {
                    return true;
                }
                state = State::Waiting;
            }
            else if (IsBlank(c))
            {
                state = State::AfterNumber;
            }
            else if (c == '(')
            {
                // The current number is not stored yet, so a count of 2 means it is the third.
                // "1.2(3)" arrives with a count of 1 and is refused before the 2 is stored.
                if (sink.Count() != 2)
                {
                    return false;
                }
                sink.Store(number);
                // Starting from zero means empty parentheses store 0, so "1.2.3()" is accepted as
                // 1.2.3.0.
                number = 0;
                state = State::InParentheses;
            }
            else
            {
                return false;
            }
            break;

        case State::InParentheses:
            if (IsDigit(c))
            {
                Accumulate(number, c);
            }
            else if (c == ')')
            {
                sink.Store(number);
                return true;
            }
            else
            {
                return false;
            }
            break;
        }
    }
}

bool VersionParser::Parse(const char* text, Version& out)
{
    return TryParse(text, out);
}

template <>
Version Deserialize<Version>(const char* text)
{
    Version version;
    // The result is ignored on purpose of the declared contract; refused text yields whatever
    // parts were stored.
    VersionParser::Parse(text, version);
    return version;
}

} // namespace Plinth
