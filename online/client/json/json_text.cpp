// Reading JSON text into value trees and writing them back as compact text.
//
// The reader is lenient (comments, unquoted scalar keys, the token NaN, bytes after the value) but
// never trusts the text: every step checks the bytes it has, strings and numbers are bounded by the
// text's end, and nesting is bounded so that a hostile document cannot exhaust the stack.

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

#include "online/client/json/json_value.h"

namespace Aerie
{

namespace
{

// Deeper documents are refused rather than read with recursion that could overflow the stack.
constexpr uint32_t kMaxDepth = 512;
// A number token of this many bytes or more is refused at its first byte.
constexpr std::ptrdiff_t kMaxNumberLength = 128;

// Compares character codes directly, so the answer does not depend on the locale and bytes above
// 0x7F are no digits, whether char is signed or not.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns 0 to 15, or -1 for a byte that is no hex digit. Callers must test for the negative
// result before they shift the digit into a value.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// strtod follows the global locale's decimal point; numbers in JSON always use a point.
double StrtodC(const char* text)
{
    // The locale object is made once, on the first call, and kept for the life of the process. If
    // it cannot be made, plain strtod is used and the decimal point is again the global locale's.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return cLocale ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

// Appends one code point as one to four bytes. It does not check its argument: the caller has
// already replaced lone surrogates, and the largest value a surrogate pair can give is 0x10FFFF,
// which fits the four-byte form. U+0000 is appended as a real zero byte, so the string's length
// must be used from then on.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    char bytes[4];
    size_t count;
    if (codePoint < 0x80)
    {
        bytes[0] = static_cast<char>(codePoint);
        count = 1;
    }
    else if (codePoint < 0x800)
    {
        // The lead byte carries the high bits and each following byte six more. U+0123 gives 0xC0
        // | 4 and 0x80 | 0x23, which is C4 A3.
        bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 2;
    }
    else if (codePoint < 0x10000)
    {
        bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 3;
    }
    else
    {
        bytes[0] = static_cast<char>(0xF0 | (codePoint >> 18));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        count = 4;
    }
    out.append(bytes, count);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Reader

class JsonReader
{
public:
    // Keeps pointers into the caller's text and copies nothing, so the text must outlive the
    // reader.
    JsonReader(const char* text, size_t length) : m_begin(text), m_end(text + length) {}

    // Reads one value after leading whitespace and comments; bytes after it are not examined. With
    // Build false the text is only checked and target is not touched.
    template <bool Build>
    bool ReadDocument(JsonValue* target)
    {
        // All state left by an earlier run is reset here, which lets Parse run a checking pass and
        // then a building pass with one reader. The depth matters most: a refused text returns
        // from inside its brackets without counting back down.
        m_p = m_begin;
        m_depth = 0;
        m_failAt = nullptr;
        return ReadValue<Build>(target);
    }

    void Report() const
    {
        // The failing position may be the end of the text, where there is no byte to show, so a
        // zero byte is printed in its place. The offset fits an int because Parse limits the
        // length to INT32_MAX.
        const char* at = m_failAt ? m_failAt : m_begin;
        const char byte = at < m_end ? *at : '\0';
        std::printf("JSON: Failed to parse %c at %d\n", byte, static_cast<int>(at - m_begin));
    }

private:
    // Returns false so that callers can record the position and give up in one statement. A later
    // call overwrites the position.
    bool Fail(const char* at)
    {
        m_failAt = at;
        return false;
    }

    // Moves m_p past any mix of whitespace and comments. It cannot fail: a lone slash is left in
    // place for the caller to refuse, and an unclosed block comment runs to the end, where a
    // caller still waiting for a token finds none.
    void Skip()
    {
        const char* p = m_p;
        for (;;)
        {
            while (p < m_end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
                ++p;
            // Both bytes must lie inside the text before the second is looked at. The loop starts
            // over after each comment, as whitespace or another comment may follow.
            if (p + 1 < m_end && p[0] == '/' && p[1] == '/')
            {
                const void* lineEnd = std::memchr(p + 2, '\n', m_end - (p + 2));
                p = lineEnd ? static_cast<const char*>(lineEnd) + 1 : m_end;
                continue;
            }
            if (p + 1 < m_end && p[0] == '/' && p[1] == '*')
            {
                // The opening star counts, so "/*/" is already a whole comment.
                const char* q = p + 2;
                while (q < m_end && !(q[0] == '/' && q[-1] == '*'))
                    ++q;
                p = q < m_end ? q + 1 : m_end;
                continue;
            }
            break;
        }
        m_p = p;
    }

    // On a mismatch m_p stays where it was and the failure points at the exact byte: [nul] is
    // refused at offset 4, the closing bracket. The byte after the literal is not checked here, so
    // in [truex] it is the array that refuses the x.
    bool Expect(const char* literal, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (m_p + i >= m_end || m_p[i] != literal[i])
                return Fail(m_p + i);
        }
        m_p += length;
        return true;
    }

    template <bool Build>
    bool ReadValue(JsonValue* target)
    {
        Skip();
        if (m_p >= m_end)
            return Fail(m_p);
        // The first byte alone decides which kind of value follows, so no reader below has to back
        // up and try another.
        switch (*m_p)
        {
        case '"':
            if constexpr (Build)
            {
                // The old content is released first, then an empty string is constructed in place,
                // and m_type is set before any reading. If ReadString gives up halfway, the value
                // is already a complete String that Reset can release.
                target->Reset();
                new (&target->m_string) std::string();
                target->m_type = JsonType_String;
                return ReadString<true>(&target->m_string);
            }
            return ReadString<false>(nullptr);
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return ReadNumber<Build>(target);
        // NaN is read as Null, so it is written back as null and the token itself is not kept.
        case 'N':
            if (!Expect("NaN", 3))
                return false;
            if constexpr (Build)
                target->Reset();
            return true;
        case 'n':
            if (!Expect("null", 4))
                return false;
            if constexpr (Build)
                target->Reset();
            return true;
        case 't':
            if (!Expect("true", 4))
                return false;
            if constexpr (Build)
                *target = true;
            return true;
        case 'f':
            if (!Expect("false", 5))
                return false;
            if constexpr (Build)
                *target = false;
            return true;
        case '[':
            return ReadArray<Build>(target);
        case '{':
            return ReadObject<Build>(target);
        default:
            return Fail(m_p);
        }
    }

    // Finds the end of the token first, using the same tests in both passes, and converts it only
    // when building. The caller guarantees that m_p is at a minus sign or a digit. Integers that
    // fit become Int or UInt, and anything else becomes a Double.
    template <bool Build>
    bool ReadNumber(JsonValue* target)
    {
        const char* start = m_p;
        const char* p = m_p;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        const char* digits = p;
        while (p < m_end && IsDigit(*p))
            ++p;
        const std::ptrdiff_t integerDigits = p - digits;
        std::ptrdiff_t fractionDigits = 0;
        bool integral = true;
        // A point or an exponent makes the number a Double even when its value is whole, so 1.0
        // and 1e2 do not become integers. Digits after the point or the exponent sign may be
        // missing.
        if (p < m_end && *p == '.')
        {
            integral = false;
            const char* fraction = ++p;
            while (p < m_end && IsDigit(*p))
                ++p;
            fractionDigits = p - fraction;
        }
        if (p < m_end && (*p == 'e' || *p == 'E'))
        {
            integral = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            while (p < m_end && IsDigit(*p))
                ++p;
        }
        // A lone minus sign (or "-.", "-e") holds no number at all; reading it as 0 would invent one.
        if (p - start >= kMaxNumberLength || integerDigits + fractionDigits == 0)
            return Fail(start);
        m_p = p;
        if constexpr (!Build)
            return true;

        if (integral)
        {
            // Leading zeros are skipped so that they do not count towards the digit limit, but the
            // last digit is kept: 000 leaves one 0, and 012 leaves 12.
            const char* significant = digits;
            while (significant < p - 1 && *significant == '0')
                ++significant;
            // Ten digits are enough for the largest 32-bit value, and ten digits cannot overflow
            // the 64-bit sum. Longer numbers go straight to the Double conversion.
            if (p - significant <= 10)
            {
                uint64_t value = 0;
                for (const char* d = significant; d < p; ++d)
                    value = value * 10 + static_cast<uint64_t>(*d - '0');
                // The magnitude 2147483648 is allowed with a minus sign, and it is negated in 64
                // bits because it does not fit a positive int32_t. -2147483648 is an Int, while
                // -2147483649 becomes a Double.
                if (negative && value <= 2147483648u)
                {
                    *target = static_cast<int32_t>(-static_cast<int64_t>(value));
                    return true;
                }
                // Values without a sign become UInt, even small ones: 1 is a UInt and -1 an Int.
                // 4294967295 is the last to fit, and 4294967296 becomes a Double.
                if (!negative && value <= 4294967295u)
                {
                    *target = static_cast<uint32_t>(value);
                    return true;
                }
            }
        }
        double value = 0.0;
        // from_chars ignores the locale and stops at the longest valid number, which may be
        // shorter than the token. For 0.3e it reads 0.3 and leaves the e, and m_p has already
        // moved past both.
        const auto result = std::from_chars(start, p, value);
        if (result.ec != std::errc())
        {
            // Out of range: strtod's infinities and underflows, on a bounded copy of the token.
            char token[kMaxNumberLength];
            // The length check above keeps the token below the buffer's size, so there is room for
            // the NUL that strtod needs. 1.5e+9999 becomes infinity here and 123.456e-789 becomes
            // 0.
            std::memcpy(token, start, p - start);
            token[p - start] = 0;
            value = StrtodC(token);
        }
        *target = value;
        return true;
    }

    // Reads exactly four hex digits, each pushing the earlier ones up by four bits: 12AB passes
    // through 1, 12 and 12A. It leaves m_p alone, and value is complete only when the result is
    // true.
    bool ReadHex4(const char* at, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (at + i >= m_end)
                return Fail(m_end);
            const int digit = HexDigit(at[i]);
            if (digit < 0)
                return Fail(at + i);
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        return true;
    }

    // Reads the string token at m_p. A \u escape becomes UTF-8; a surrogate pair becomes one code
    // point, and a surrogate without its partner becomes U+FFFD so that the text stays valid UTF-8.
    template <bool Build>
    bool ReadString(std::string* out)
    {
        const char* p = m_p + 1;
        // Start of the plain bytes not yet copied. They are appended in one piece when a quote or
        // backslash ends them, so after each escape run has to be moved past it, or the escape's
        // own bytes would be copied as text.
        const char* run = p;
        for (;;)
        {
            // Only a quote or a backslash stops the scan, so raw newlines and other control bytes
            // are taken as they are. Text is appended to out, which the callers hand over empty.
            while (p < m_end && *p != '"' && *p != '\\')
                ++p;
            if (p >= m_end)
                return Fail(m_end);
            if constexpr (Build)
                out->append(run, p - run);
            if (*p == '"')
            {
                m_p = p + 1;
                return true;
            }
            if (p + 1 >= m_end)
                return Fail(m_end);
            char decoded = 0;
            bool emit = true;
            switch (p[1])
            {
            case '"':
            case '/':
            case '\\':
                decoded = p[1];
                break;
            case 'b':
                decoded = 0x08;
                break;
            case 'f':
                decoded = 0x0C;
                break;
            case 'n':
                decoded = 0x0A;
                break;
            case 'r':
                decoded = 0x0D;
                break;
            case 't':
                decoded = 0x09;
                break;
            case 'u':
            {
                uint32_t codePoint;
                if (!ReadHex4(p + 2, codePoint))
                    return false;
                p += 6;
                if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
                {
                    uint32_t low;
                    // The digits of a possible second half are tested before ReadHex4 is called,
                    // so looking ahead cannot record a failure. If the second escape is not a low
                    // surrogate, it is left in place and the main loop decodes or refuses it in
                    // its turn.
                    if (m_end - p >= 6 && p[0] == '\\' && p[1] == 'u' && HexDigit(p[2]) >= 0 &&
                        HexDigit(p[3]) >= 0 && HexDigit(p[4]) >= 0 && HexDigit(p[5]) >= 0 &&
                        ReadHex4(p + 2, low) && low >= 0xDC00 && low <= 0xDFFF)
                    {
                        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                        p += 6;
                    }
                    else
                    {
                        codePoint = 0xFFFD;
                    }
                }
                else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
                {
                    codePoint = 0xFFFD;
                }
                if constexpr (Build)
                    AppendUtf8(*out, codePoint);
                run = p;
                // Goes round the shared step below, which moves on by the two bytes of a short
                // escape. The six or twelve bytes of this one have already been passed.
                continue;
            }
            default:
                // An unknown escape drops both bytes, as the service's own writer never makes one.
                emit = false;
                break;
            }
            if constexpr (Build)
            {
                if (emit)
                    out->push_back(decoded);
            }
            p += 2;
            run = p;
        }
    }

    // A key is any scalar token: a quoted text, an unquoted number, true or false; it names the
    // member by its text.
    template <bool Build>
    bool ReadKey()
    {
        if (m_p >= m_end)
            return Fail(m_p);
        // null and NaN are scalars too but are not taken as keys: they reach the default case and
        // are refused.
        switch (*m_p)
        {
        case '"':
            if constexpr (Build)
            {
                m_key.clear();
                return ReadString<true>(&m_key);
            }
            return ReadString<false>(nullptr);
        case 't':
            if (!Expect("true", 4))
                return false;
            if constexpr (Build)
                m_key.assign("true");
            return true;
        case 'f':
            if (!Expect("false", 5))
                return false;
            if constexpr (Build)
                m_key.assign("false");
            return true;
        default:
            if (*m_p != '-' && !IsDigit(*m_p))
                return Fail(m_p);
            if constexpr (Build)
            {
                // The number is read as a value and then turned back into text, so the key is
                // named by its value and not by its spelling. 012 is read as 12 before its text is
                // taken.
                JsonValue number;
                if (!ReadNumber<true>(&number))
                    return false;
                m_key.assign(number.AsString(""));
                return true;
            }
            return ReadNumber<false>(nullptr);
        }
    }

    template <bool Build>
    bool ReadArray(JsonValue* target)
    {
        const char* open = m_p;
        // Arrays and objects share one count, raised on entry and lowered on each successful
        // return. Level 512 is still read, and the bracket that would open level 513 is refused.
        if (++m_depth > kMaxDepth)
            return Fail(open);
        ++m_p;
        if constexpr (Build)
            target->BecomeArray();
        Skip();
        // The empty array is handled apart because the loop below wants a value at its start and
        // after each comma. That is what refuses [,1] and [1,].
        if (m_p < m_end && *m_p == ']')
        {
            ++m_p;
            --m_depth;
            return true;
        }
        size_t index = 0;
        for (;;)
        {
            JsonValue* element = nullptr;
            if constexpr (Build)
            {
                // Elements that already exist are read into in place, and new ones are added only
                // beyond the old end. A new element joins the array before its value is read, so
                // the tree already owns it if the rest of the text is refused.
                if (index < target->m_array.size())
                {
                    element = target->m_array[index].Get();
                }
                else
                {
                    element = target->NewChild();
                    target->m_array.emplace_back(element);
                    target->Changed();
                }
            }
            if (!ReadValue<Build>(element))
                return false;
            ++index;
            Skip();
            if (m_p >= m_end)
                return Fail(m_p);
            if (*m_p == ']')
                break;
            if (*m_p != ',')
                return Fail(m_p);
            ++m_p;
        }
        ++m_p;
        --m_depth;
        if constexpr (Build)
        {
            // Reading into an existing array keeps its length; what the text did not give is Null.
            for (size_t i = index; i < target->m_array.size(); ++i)
                target->m_array[i]->Reset();
        }
        return true;
    }

    template <bool Build>
    bool ReadObject(JsonValue* target)
    {
        const char* open = m_p;
        if (++m_depth > kMaxDepth)
            return Fail(open);
        ++m_p;
        if constexpr (Build)
            target->BecomeObject();
        Skip();
        if (m_p < m_end && *m_p == '}')
        {
            ++m_p;
            --m_depth;
            return true;
        }
        // Members of an existing object that the text does not name become Null.
        const bool reuse = Build && target->Size() > 0;
        // Addresses of the members the text names, filled only when the object had members to
        // begin with. Addresses can stand for members because each value is held through a
        // pointer.
        std::vector<const JsonValue*> seen;
        for (;;)
        {
            Skip();
            if (!ReadKey<Build>())
                return false;
            Skip();
            if (m_p >= m_end || *m_p != ':')
                return Fail(m_p);
            ++m_p;
            JsonValue* member = nullptr;
            if constexpr (Build)
            {
                // The key must be used before the value is read: m_key is shared by all levels,
                // and a nested object writes its own keys over it.
                member = target->FindOrAddMember(m_key.data(), static_cast<uint32_t>(m_key.size()));
                if (reuse)
                    seen.push_back(member);
            }
            if (!ReadValue<Build>(member))
                return false;
            Skip();
            if (m_p >= m_end)
                return Fail(m_p);
            if (*m_p == '}')
                break;
            if (*m_p != ',')
                return Fail(m_p);
            // After a comma the loop asks for another key, so {"id":0,} is refused at the closing
            // brace.
            ++m_p;
        }
        ++m_p;
        --m_depth;
        // Reading {"b":3,"c":4} into an object holding a and b gives b 3 and c 4 and turns a to
        // Null, without removing it. The list is sorted for the binary search, and a key named
        // twice just appears in it twice. reuse is false in the checking pass, where target is
        // null.
        if (reuse)
        {
            std::sort(seen.begin(), seen.end());
            for (auto& entry : target->m_object.members)
            {
                JsonValue* member = entry.second.value.Get();
                if (!std::binary_search(seen.begin(), seen.end(), member))
                    member->Reset();
            }
        }
        return true;
    }

    const char* m_begin;
    const char* m_end;
    // The next byte to read. The readers move it past a token once that token is accepted.
    const char* m_p = nullptr;
    const char* m_failAt = nullptr;
    uint32_t m_depth = 0;
    // One buffer for all keys, so that its storage is used again from member to member.
    std::string m_key;
};

bool JsonValue::Parse(const char* text)
{
    // A frozen value refuses each text before anything is changed or printed.
    if (m_frozen)
        return false;
    InvalidateHash();
    // A null pointer is treated as an empty text, which is refused at offset 0 because no value
    // can start there.
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    // Positions are signed 32-bit offsets.
    JsonReader reader(text, std::min<size_t>(length, INT32_MAX));
    if (m_type == JsonType_Null)
    {
        // Nothing to reuse: build at once and fall back to Null when the text is refused.
        if (reader.ReadDocument<true>(this))
            return true;
        reader.Report();
        Reset();
        return false;
    }
    // Check the whole text before touching the tree, so that a refused text leaves it as it was.
    if (!reader.ReadDocument<false>(nullptr))
    {
        reader.Report();
        return false;
    }
    // Both passes apply the same tests to the same bytes, as Build decides only what is stored.
    // The checking pass costs a second scan, and it is what lets a refused text leave the tree
    // alone.
    if (reader.ReadDocument<true>(this))
        return true;
    reader.Report();
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Writer

namespace
{

// 0: the byte itself; a letter: backslash and that letter; 'u': backslash, u, 0, 0 and two hex digits.
struct EscapeTable
{
    char code[256];
    constexpr EscapeTable() : code()
    {
        // All control bytes get the long form first, and the five with a short escape are then
        // overwritten, so the order matters. Bytes from 0x7F up stay 0 and are copied unchanged,
        // which keeps UTF-8 text as it is.
        for (int c = 0; c < 0x20; ++c)
            code[c] = 'u';
        code[0x08] = 'b';
        code[0x09] = 't';
        code[0x0A] = 'n';
        code[0x0C] = 'f';
        code[0x0D] = 'r';
        code[static_cast<unsigned char>('"')] = '"';
        code[static_cast<unsigned char>('/')] = '/';
        code[static_cast<unsigned char>('\\')] = '\\';
    }
};
constexpr EscapeTable kEscapes;

// The shortest text that reads back as the same double, laid out as printf's %.16g would lay it out
// (fixed notation for exponents from -4 to 15, scientific otherwise): 0.1 stays 0.1 and 3.0 becomes 3,
// but 0.30000000000000004 is not cut to 0.3.
size_t FormatDouble(double value, char* out)
{
    char sci[32];
    // Without a precision argument to_chars gives the fewest digits that still read back exactly.
    // The value must be finite, since the code below relies on finding an e, and WriteValue checks
    // that before calling.
    const auto result = std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific);
    const char* p = sci;
    const char* end = result.ptr;
    size_t n = 0;
    if (*p == '-')
    {
        out[n++] = '-';
        ++p;
    }
    // The digits without their point: 123456.789 arrives as 1.23456789e+05 and leaves 123456789
    // here with an exponent of 5. A double needs at most 17 digits.
    char digits[20];
    size_t digitCount = 0;
    while (p < end && *p != 'e')
    {
        if (*p != '.')
            digits[digitCount++] = *p;
        ++p;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    if (exponent < -4 || exponent >= 16)
    {
        out[n++] = digits[0];
        if (digitCount > 1)
        {
            out[n++] = '.';
            for (size_t i = 1; i < digitCount; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'e';
        out[n++] = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // The exponent gets at least two digits, as printf writes it: 5e-07 and 1e+16.
        if (magnitude < 10)
            out[n++] = '0';
        n = static_cast<size_t>(std::to_chars(out + n, out + n + 4, magnitude).ptr - out);
        return n;
    }
    if (exponent < 0)
    {
        out[n++] = '0';
        out[n++] = '.';
        // Writes the zeros between the point and the first digit, one fewer than the size of the
        // exponent. Digits 12 with exponent -4 give three zeros and the text 0.00012.
        for (int i = -1; i > exponent; --i)
            out[n++] = '0';
        for (size_t i = 0; i < digitCount; ++i)
            out[n++] = digits[i];
        return n;
    }
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    // Where the digits run out before the units place, zeros fill the rest: digit 2 with exponent
    // 2 gives 200. A point is written only if digits remain after that.
    for (size_t i = 0; i < integerDigits; ++i)
        out[n++] = i < digitCount ? digits[i] : '0';
    if (digitCount > integerDigits)
    {
        out[n++] = '.';
        for (size_t i = integerDigits; i < digitCount; ++i)
            out[n++] = digits[i];
    }
    return n;
}

} // namespace

// Writes in one pass into a buffer that doubles as it fills. A counting pass first would visit every
// node of the tree twice, and on a large tree those visits are cache misses that cost far more than
// the few copies of the growing text.
class JsonWriter
{
public:
    JsonWriter() = default;
    // The writer owns its raw buffer, and a copy would delete the same memory a second time.
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter() { delete[] m_out; }

    // Hands over the NUL-terminated text; the writer keeps nothing.
    String* TakeText()
    {
        Reserve(1);
        m_out[m_length] = 0;
        char* text = m_out;
        // Doubling can leave much unused space, so the text moves to a buffer of its exact size
        // when more than a quarter of its length plus 64 bytes is spare. 100 bytes in a buffer of
        // 256 leave 156, above the limit of 89, and are copied. 200 bytes leave 56, below 114, and
        // stay.
        if (m_capacity - m_length > m_length / 4 + 64)
        {
            text = new char[m_length + 1];
            std::memcpy(text, m_out, m_length + 1);
            delete[] m_out;
        }
        // Ownership of the text passes to the String below, so the pointer is cleared to keep the
        // destructor from deleting it.
        m_out = nullptr;
        m_capacity = 0;
        return String::Adopt(text, static_cast<uint32_t>(m_length));
    }

    void WriteValue(const JsonValue& value)
    {
        switch (value.m_type)
        {
        case JsonType_Null:
            Put("null", 4);
            break;
        case JsonType_Bool:
            if (value.m_bool)
                Put("true", 4);
            else
                Put("false", 5);
            break;
        case JsonType_Int:
        {
            char text[16];
            Put(text, std::to_chars(text, text + sizeof(text), value.m_int).ptr - text);
            break;
        }
        case JsonType_UInt:
        {
            char text[16];
            Put(text, std::to_chars(text, text + sizeof(text), value.m_uint).ptr - text);
            break;
        }
        case JsonType_Double:
            // JSON has no spelling for infinity or NaN, so they are written as null and read back
            // as Null.
            if (std::isfinite(value.m_double))
            {
                char text[40];
                Put(text, FormatDouble(value.m_double, text));
            }
            else
            {
                Put("null", 4);
            }
            break;
        case JsonType_String:
            WriteString(value.m_string.data(), value.m_string.size());
            break;
        case JsonType_Array:
        {
            Put('[');
            bool first = true;
            for (const StrongPtr<JsonValue>& element : value.m_array)
            {
                if (!first)
                    Put(',');
                first = false;
                WriteValue(*element);
            }
            Put(']');
            break;
        }
        case JsonType_Object:
        {
            Put('{');
            bool first = true;
            for (const auto& entry : value.m_object.members)
            {
                if (!first)
                    Put(',');
                first = false;
                const JsonValue& key = *entry.second.key;
                // Keys are written in quotes whatever their type. A String key goes by its stored
                // length, so that a NUL inside it is escaped and does not cut the key short.
                if (key.m_type == JsonType_String)
                {
                    WriteString(key.m_string.data(), key.m_string.size());
                }
                else
                {
                    const char* text = key.AsString("");
                    WriteString(text, std::strlen(text));
                }
                Put(':');
                WriteValue(*entry.second.value);
            }
            Put('}');
            break;
        }
        }
    }

private:
    void Reserve(size_t more)
    {
        if (m_capacity - m_length >= more)
            return;
        // Starts at 256 bytes and doubles until the addition fits. With 250 bytes written and 300
        // more to come, 512 leaves 262, so the buffer grows to 1024.
        size_t capacity = m_capacity ? m_capacity * 2 : 256;
        while (capacity - m_length < more)
            capacity *= 2;
        char* grown = new char[capacity];
        if (m_length)
            std::memcpy(grown, m_out, m_length);
        delete[] m_out;
        m_out = grown;
        m_capacity = capacity;
    }

    void Put(char c)
    {
        Reserve(1);
        m_out[m_length++] = c;
    }

    void Put(const char* text, size_t length)
    {
        Reserve(length);
        std::memcpy(m_out + m_length, text, length);
        m_length += length;
    }

    void WriteString(const char* text, size_t length)
    {
        static const char kHex[] = "0123456789abcdef";
        Put('"');
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        const unsigned char* end = p + length;
        while (p < end)
        {
            const unsigned char* run = p;
            // Bytes that need no escape are gathered and copied in one piece. For a/b that is a,
            // then the escaped slash, then b.
            while (p < end && kEscapes.code[*p] == 0)
                ++p;
            Put(reinterpret_cast<const char*>(run), p - run);
            if (p == end)
                break;
            const char code = kEscapes.code[*p];
            if (code == 'u')
            {
                const char escape[6] = {'\\', 'u', '0', '0', kHex[*p >> 4], kHex[*p & 0xF]};
                Put(escape, 6);
            }
            else
            {
                const char escape[2] = {'\\', code};
                Put(escape, 2);
            }
            ++p;
        }
        Put('"');
    }

    char* m_out = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
};

IString* JsonValue::ToString() const
{
    JsonWriter writer;
    writer.WriteValue(*this);
    String* text = writer.TakeText();
    // Takes a reference on behalf of the caller, who has to release it when done with the text.
    text->AddRef();
    return text;
}

} // namespace Aerie
