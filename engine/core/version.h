#pragma once

namespace Plinth
{

// A four-part version number: major, minor, third, fourth.
class Version
{
public:
    Version() = default;
    Version(int major, int minor, int third, int fourth)
        : m_major(major), m_minor(minor), m_third(third), m_fourth(fourth)
    {
    }

    int GetMajor() const { return m_major; }

    // 1 when a is greater, 0 when equal, -1 when smaller; components compared numerically in order.
    static int Compare(const Version& a, const Version& b);
    bool operator<=(const Version& other) const { return Compare(*this, other) < 1; }

    int m_major = 0;
    int m_minor = 0;
    int m_third = 0;
    int m_fourth = 0;
};

// Reads "1.2.3.4", shorter forms such as "2.1", and a fourth part in parentheses after the third
// ("1.2.3 (45)"). At most 512 characters are read. out always receives the components read so far
// (the rest 0), also when the text is refused.
class VersionParser
{
public:
    static bool TryParse(const char* text, Version& out);
    static bool Parse(const char* text, Version& out);
};

// Text-to-value conversions; each value type supplies its own specialisation.
template <typename T>
T Deserialize(const char* text);

// The version Parse produces; whether the text was accepted is not reported.
template <>
Version Deserialize<Version>(const char* text);

} // namespace Plinth
