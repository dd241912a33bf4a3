#pragma once

#include "engine/core/micro_buffer.h"

namespace Plinth
{

// Tag that selects the result type of AsciiString::ToNumber.
template <typename T>
struct NumberTypeHelper
{
};

// The engine's string of 8-bit characters. Text of up to 23 characters lives in place; the buffer
// always holds the text plus a terminating zero byte. The case-insensitive StringHash of the text is
// cached and every change to the text clears it, so equality and ordering usually decide on lengths and
// hashes alone.
class AsciiString
{
public:
    enum JustifyStyle : int
    {
        JustifyLeft = 0,
        JustifyRight = 1,
    };

    enum IndentStyle : int
    {
        IndentEveryLine = 0,
        IndentFirstLine = 1,
        IndentAfterLineFeeds = 2,
    };

    // Equality functor for containers keyed by strings without regard to ASCII case.
    struct CaseInsensitiveEquals
    {
        bool operator()(const AsciiString& a, const AsciiString& b) const;
    };

    // Strict weak orderings: CompareI < 0, and the cached hashes as unsigned numbers.
    struct CaseInsensitiveCompare
    {
        bool operator()(const AsciiString& a, const AsciiString& b) const;
    };
    struct HashCompare
    {
        bool operator()(const AsciiString& a, const AsciiString& b) const;
    };

    static const AsciiString EmptyString;

    constexpr AsciiString() : m_buffer(1u), m_hash(0) {}
    AsciiString(const char* text);
    AsciiString(const char* text, unsigned int length);
    AsciiString(const AsciiString& other);
    AsciiString(AsciiString&& other) noexcept;
    ~AsciiString();

    AsciiString& operator=(const AsciiString& other);
    AsciiString& operator=(AsciiString&& other) noexcept;
    AsciiString& operator=(const char* text);

    void Set(const char* text);
    void Set(const char* text, unsigned int length);
    void Set(const AsciiString& other);
    void Resize(unsigned int length);

    const char* _GetPtr() const { return m_buffer.GetPtr(); }
    // Writable text for readers that fill a resized string in place; clears the cached hash because
    // the caller is about to change the bytes.
    char* _GetWritablePtr()
    {
        m_hash = 0;
        return m_buffer.GetPtr();
    }
    unsigned int GetLength() const { return m_buffer.GetCount() - 1; }
    bool IsEmpty() const { return m_buffer.GetCount() <= 1; }
    // True while the text is held inside the object rather than in a heap block.
    bool IsInPlace() const { return m_buffer.IsInPlace(); }
    // Capacity of the heap block in bytes (terminator included); 0 while in place.
    unsigned int GetHeapCapacity() const { return m_buffer.GetHeapCapacity(); }

    void Append(char c);
    void Append(const char* text, unsigned int length);
    void Append(const char* text);
    void Append(const AsciiString& other);
    void Append(int value);
    void Append(unsigned int value);
    void Append(float value);
    void Append(bool value);

    unsigned int Hash() const;

    bool Equals(const char* text, unsigned long length, unsigned int hash) const;
    bool EqualsI(const char* text, unsigned long length, unsigned int hash) const;
    bool Equals(const AsciiString& other) const
    {
        return Equals(other._GetPtr(), other.GetLength(), other.Hash());
    }
    bool EqualsI(const AsciiString& other) const
    {
        return EqualsI(other._GetPtr(), other.GetLength(), other.Hash());
    }

    int Compare(const AsciiString& other) const;
    int CompareI(const AsciiString& other) const;

    bool BeginsWith(const char* text, unsigned int length) const;
    bool EndsWith(const char* text, unsigned int length) const;
    bool BeginsWithI(const char* text, unsigned int length) const;
    bool EndsWithI(const char* text, unsigned int length) const;

    AsciiString Substring(unsigned int start, unsigned int end) const;
    AsciiString ToLowercase() const;
    AsciiString ReplaceAll(char from, char to) const;
    int IndexOf(char c) const;
    int LastIndexOf(char c) const;
    AsciiString Trim() const;
    AsciiString Justify(unsigned int width, JustifyStyle style) const;
    AsciiString Indent(const AsciiString& prefix, IndentStyle style) const;

    static int ToNumber(const AsciiString& text, NumberTypeHelper<int>);

    bool operator<(const AsciiString& other) const { return Compare(other) < 0; }
    bool operator==(const AsciiString& other) const { return Equals(other); }

private:
    bool Overlaps(const char* text) const;
    unsigned int _CachedHash() const { return __atomic_load_n(&m_hash, __ATOMIC_RELAXED); }

    MicroBuffer<char, 24u> m_buffer;
    mutable unsigned int m_hash;
};

} // namespace Plinth
