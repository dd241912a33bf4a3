#include "engine/core/ascii_string.h"

#include "engine/core/string_hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Plinth
{

namespace
{

inline char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// strncmp-like: compares up to `length` characters, stopping at a zero byte in either text.
template <bool kFoldCase>
bool PrefixEquals(const char* a, const char* b, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
    {
        const char x = kFoldCase ? Fold(a[i]) : a[i];
        const char y = kFoldCase ? Fold(b[i]) : b[i];
        if (x != y)
        {
            return false;
        }
        if (x == '\0')
        {
            return true;
        }
    }
    return true;
}

constexpr unsigned int kMaxLength = 0xfffffffeu;

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// Constant-initialised, so other files' static initialisers may use it whatever their order.
constinit const AsciiString AsciiString::EmptyString;

bool AsciiString::CaseInsensitiveEquals::operator()(const AsciiString& a, const AsciiString& b) const
{
    return a.EqualsI(b);
}

bool AsciiString::CaseInsensitiveCompare::operator()(const AsciiString& a, const AsciiString& b) const
{
    return a.CompareI(b) < 0;
}

bool AsciiString::HashCompare::operator()(const AsciiString& a, const AsciiString& b) const
{
    return a.Hash() < b.Hash();
}

AsciiString::AsciiString(const char* text) : m_buffer(1u), m_hash(0)
{
    Set(text);
}

AsciiString::AsciiString(const char* text, unsigned int length) : m_buffer(1u), m_hash(0)
{
    Set(text, length);
}

AsciiString::AsciiString(const AsciiString& other) : m_buffer(1u), m_hash(0)
{
    Set(other);
}

AsciiString::AsciiString(AsciiString&& other) noexcept
    : m_buffer(static_cast<MicroBuffer<char, 24u>&&>(other.m_buffer)), m_hash(other.m_hash)
{
    other.m_buffer.Resize(1, 0);
    other.m_buffer[0] = '\0';
    other.m_hash = 0;
}

AsciiString::~AsciiString()
{
    m_buffer.Resize(0, 0);
}

AsciiString& AsciiString::operator=(const AsciiString& other)
{
    Set(other);
    return *this;
}

AsciiString& AsciiString::operator=(AsciiString&& other) noexcept
{
    if (this != &other)
    {
        m_buffer = static_cast<MicroBuffer<char, 24u>&&>(other.m_buffer);
        m_hash = other.m_hash;
        other.m_buffer.Resize(1, 0);
        other.m_buffer[0] = '\0';
        other.m_hash = 0;
    }
    return *this;
}

AsciiString& AsciiString::operator=(const char* text)
{
    Set(text);
    return *this;
}

// A source inside this string's own storage would be moved or freed by the resize; such callers get a
// copy taken first.
bool AsciiString::Overlaps(const char* text) const
{
    const char* begin = m_buffer.GetPtr();
    return text >= begin && text < begin + m_buffer.GetCount();
}

void AsciiString::Set(const char* text)
{
    if (text == nullptr)
    {
        Set(text, 0);
        return;
    }
    Set(text, static_cast<unsigned int>(std::strlen(text)));
}

void AsciiString::Set(const char* text, unsigned int length)
{
    m_hash = 0;
    if (text == nullptr)
    {
        Resize(0);
        return;
    }
    if (Overlaps(text))
    {
        const AsciiString copy(text, length);
        Set(copy._GetPtr(), length);
        return;
    }
    Resize(length);
    if (length != 0)
    {
        std::memcpy(m_buffer.GetPtr(), text, length);
    }
    m_hash = 0;
}

void AsciiString::Set(const AsciiString& other)
{
    if (this == &other)
    {
        return;
    }
    const unsigned int length = other.GetLength();
    Resize(length);
    std::memcpy(m_buffer.GetPtr(), other._GetPtr(), length);
    m_hash = other._CachedHash();
}

void AsciiString::Resize(unsigned int length)
{
    // The count includes the terminator, so the longest text is one below the count's range.
    if (length > kMaxLength)
    {
        length = kMaxLength;
    }
    if (length == GetLength())
    {
        return;
    }
    m_hash = 0;
    m_buffer.Resize(length + 1, length);
    m_buffer[length] = '\0';
}

void AsciiString::Append(char c)
{
    const unsigned int length = GetLength();
    if (length == kMaxLength)
    {
        return;
    }
    Resize(length + 1);
    m_buffer[length] = c;
    m_hash = 0;
}

void AsciiString::Append(const char* text, unsigned int length)
{
    if (length == 0 || text == nullptr || text[0] == '\0')
    {
        return;
    }
    if (Overlaps(text))
    {
        const AsciiString copy(text, length);
        Append(copy._GetPtr(), length);
        return;
    }
    const unsigned int oldLength = GetLength();
    if (length > kMaxLength - oldLength)
    {
        return;
    }
    Resize(oldLength + length);
    std::memcpy(m_buffer.GetPtr() + oldLength, text, length);
    m_hash = 0;
}

void AsciiString::Append(const char* text)
{
    if (text == nullptr || text[0] == '\0')
    {
        return;
    }
    Append(text, static_cast<unsigned int>(std::strlen(text)));
}

void AsciiString::Append(const AsciiString& other)
{
    if (other.IsEmpty())
    {
        return;
    }
    Append(other._GetPtr(), other.GetLength());
}

void AsciiString::Append(int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    Append(text);
}

void AsciiString::Append(unsigned int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    Append(text);
}

void AsciiString::Append(float value)
{
    // "%f" of the largest float needs 39 digits, the point and six decimals.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    Append(text);
}

void AsciiString::Append(bool value)
{
    Append(value ? "true" : "false");
}

unsigned int AsciiString::Hash() const
{
    // Threads may share a string they only read, and reading includes filling the cache: every
    // such thread computes the same value, so a relaxed atomic store is all the cache needs.
    unsigned int hash = _CachedHash();
    if (hash == 0 && !IsEmpty())
    {
        const char* text = _GetPtr();
        hash = StringHash(text, static_cast<int>(std::strlen(text)));
        __atomic_store_n(&m_hash, hash, __ATOMIC_RELAXED);
    }
    return hash;
}

bool AsciiString::Equals(const char* text, unsigned long length, unsigned int hash) const
{
    if (length != GetLength() || Hash() != hash)
    {
        return false;
    }
    return length == 0 || std::memcmp(_GetPtr(), text, length) == 0;
}

bool AsciiString::EqualsI(const char* text, unsigned long length, unsigned int hash) const
{
    if (length != GetLength() || Hash() != hash)
    {
        return false;
    }
    const char* mine = _GetPtr();
    for (unsigned long i = 0; i < length; ++i)
    {
        if (Fold(mine[i]) != Fold(text[i]))
        {
            return false;
        }
    }
    return true;
}

int AsciiString::Compare(const AsciiString& other) const
{
    const unsigned int length = GetLength();
    const unsigned int otherLength = other.GetLength();
    if (length != otherLength)
    {
        return length < otherLength ? -1 : 1;
    }
    const unsigned int hash = Hash();
    const unsigned int otherHash = other.Hash();
    if (hash != otherHash)
    {
        return hash < otherHash ? -1 : 1;
    }
    return length == 0 ? 0 : std::memcmp(_GetPtr(), other._GetPtr(), length);
}

int AsciiString::CompareI(const AsciiString& other) const
{
    const unsigned int length = GetLength();
    const unsigned int otherLength = other.GetLength();
    if (length != otherLength)
    {
        return length < otherLength ? -1 : 1;
    }
    const unsigned int hash = Hash();
    const unsigned int otherHash = other.Hash();
    if (hash != otherHash)
    {
        return hash < otherHash ? -1 : 1;
    }
    const char* a = _GetPtr();
    const char* b = other._GetPtr();
    for (unsigned int i = 0;; ++i)
    {
        const signed char x = static_cast<signed char>(Fold(a[i]));
        const signed char y = static_cast<signed char>(Fold(b[i]));
        if (x != y)
        {
            return x < y ? -1 : 1;
        }
        if (x == 0)
        {
            return 0;
        }
    }
}

bool AsciiString::BeginsWith(const char* text, unsigned int length) const
{
    if (GetLength() < length)
    {
        return false;
    }
    return PrefixEquals<false>(_GetPtr(), text != nullptr ? text : "", length);
}

bool AsciiString::EndsWith(const char* text, unsigned int length) const
{
    if (GetLength() < length)
    {
        return false;
    }
    return PrefixEquals<false>(_GetPtr() + (GetLength() - length), text != nullptr ? text : "", length);
}

bool AsciiString::BeginsWithI(const char* text, unsigned int length) const
{
    if (GetLength() < length)
    {
        return false;
    }
    const char* part = _GetPtr();
    if (part == text || length == 0)
    {
        return true;
    }
    return PrefixEquals<true>(part, text != nullptr ? text : "", length);
}

bool AsciiString::EndsWithI(const char* text, unsigned int length) const
{
    if (GetLength() < length)
    {
        return false;
    }
    const char* part = _GetPtr() + (GetLength() - length);
    if (part == text || length == 0)
    {
        return true;
    }
    return PrefixEquals<true>(part, text != nullptr ? text : "", length);
}

AsciiString AsciiString::Substring(unsigned int start, unsigned int end) const
{
    const unsigned int bound = end < GetLength() ? end : GetLength();
    if (bound <= start)
    {
        return AsciiString();
    }
    return AsciiString(_GetPtr() + start, bound - start);
}

AsciiString AsciiString::ToLowercase() const
{
    AsciiString result(*this);
    char* text = result._GetWritablePtr();
    for (unsigned int i = 0; i < GetLength(); ++i)
    {
        text[i] = Fold(text[i]);
    }
    // Folding does not change the case-insensitive hash.
    result.m_hash = _CachedHash();
    return result;
}

AsciiString AsciiString::ReplaceAll(char from, char to) const
{
    AsciiString result(*this);
    char* text = result.m_buffer.GetPtr();
    bool replaced = false;
    for (unsigned int i = 0; i < GetLength(); ++i)
    {
        if (text[i] == from)
        {
            text[i] = to;
            replaced = true;
        }
    }
    if (replaced)
    {
        result.m_hash = 0;
    }
    return result;
}

int AsciiString::IndexOf(char c) const
{
    const char* text = _GetPtr();
    for (unsigned int i = 0; i < GetLength() && text[i] != '\0'; ++i)
    {
        if (text[i] == c)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AsciiString::LastIndexOf(char c) const
{
    const char* text = _GetPtr();
    for (unsigned int i = GetLength(); i > 0; --i)
    {
        if (text[i - 1] == c)
        {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

AsciiString AsciiString::Trim() const
{
    const char* text = _GetPtr();
    unsigned int begin = 0;
    unsigned int end = GetLength();
    while (begin < end && IsBlank(text[begin]))
    {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1]))
    {
        --end;
    }
    return AsciiString(text + begin, end - begin);
}

AsciiString AsciiString::Justify(unsigned int width, JustifyStyle style) const
{
    AsciiString result;
    if (width == 0)
    {
        return result;
    }
    result.Resize(width);
    char* out = result.m_buffer.GetPtr();
    const char* text = _GetPtr();
    const unsigned int length = GetLength();
    if (style == JustifyRight)
    {
        if (length >= width)
        {
            std::memcpy(out, text + (length - width), width);
        }
        else
        {
            std::memset(out, ' ', width - length);
            std::memcpy(out + (width - length), text, length);
        }
    }
    else
    {
        const unsigned int kept = length < width ? length : width;
        std::memcpy(out, text, kept);
        std::memset(out + kept, ' ', width - kept);
    }
    return result;
}

AsciiString AsciiString::Indent(const AsciiString& prefix, IndentStyle style) const
{
    const bool atStart = style == IndentEveryLine || style == IndentFirstLine;
    const bool afterLineFeeds = style == IndentEveryLine || style == IndentAfterLineFeeds;
    const char* text = _GetPtr();
    const unsigned int length = GetLength();

    unsigned int lineFeeds = 0;
    if (afterLineFeeds)
    {
        for (unsigned int i = 0; i < length; ++i)
        {
            lineFeeds += text[i] == '\n' ? 1u : 0u;
        }
    }
    const unsigned long long total =
        length + static_cast<unsigned long long>(prefix.GetLength()) * (lineFeeds + (atStart ? 1u : 0u));
    if (total > kMaxLength)
    {
        // The indented text would not be representable; leave it unchanged rather than wrap the length.
        return *this;
    }

    AsciiString result;
    result.Resize(static_cast<unsigned int>(total));
    char* out = result.m_buffer.GetPtr();
    const char* prefixText = prefix._GetPtr();
    const unsigned int prefixLength = prefix.GetLength();
    if (atStart && prefixLength != 0)
    {
        std::memcpy(out, prefixText, prefixLength);
        out += prefixLength;
    }
    for (unsigned int i = 0; i < length; ++i)
    {
        *out++ = text[i];
        if (afterLineFeeds && text[i] == '\n' && prefixLength != 0)
        {
            std::memcpy(out, prefixText, prefixLength);
            out += prefixLength;
        }
    }
    return result;
}

int AsciiString::ToNumber(const AsciiString& text, NumberTypeHelper<int>)
{
    return static_cast<int>(std::strtol(text._GetPtr(), nullptr, 0));
}

} // namespace Plinth
