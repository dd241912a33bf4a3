/*
 * Expands placeholders such as {0} or {1:.2} into text and rewrites printf formats into that
 * style. Each FormatInto overload wraps its target in an Output and calls Format, which writes
 * literal runs itself and passes each placeholder to the append function of the matching argument.
 * The growing targets are filled through an Accumulator, after formatting has finished; a
 * CharBuffer is written directly and cut off when full. ConvertFormatting stands apart: it only
 * translates the format string and counts the arguments it refers to.
 */
#include "engine/core/string_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace StringFormatHelper
{

namespace
{

constexpr unsigned int kMaxOptionsLength = 13;

// Collects the whole text before the target sees any of it: an argument or the format itself may point
// into the target, which growing the target would move or free.
class Accumulator final : public Output
{
public:
    void Write(const char* text, unsigned int length) override
    {
        // Short results stay in the local array and need no heap memory. With 250 bytes used, a
        // write of 10 does not fit, so the 250 move to the string and this and later writes go
        // there; once spilled, the local array is not used again.
        if (!m_spilled && length <= sizeof(m_local) - m_used)
        {
            std::memcpy(m_local + m_used, text, length);
            m_used += length;
            return;
        }
        if (!m_spilled)
        {
            m_spill.assign(m_local, m_used);
            m_spilled = true;
        }
        m_spill.append(text, length);
    }

    const char* Data() const { return m_spilled ? m_spill.data() : m_local; }
    unsigned int Size() const { return m_spilled ? static_cast<unsigned int>(m_spill.size()) : m_used; }

private:
    char m_local[256];
    unsigned int m_used = 0;
    bool m_spilled = false;
    std::string m_spill;
};

// Writes into the caller's window and drops what does not fit. One byte is held back for the
// terminator: with m_free at 10, a write of 12 keeps 9 and leaves m_free at 1, after which further
// writes do nothing.
class WindowOutput final : public Output
{
public:
    explicit WindowOutput(CharBuffer& window) : m_window(window) {}

    void Write(const char* text, unsigned int length) override
    {
        if (m_window.m_free <= 1)
        {
            return;
        }
        const unsigned int room = m_window.m_free - 1;
        const unsigned int kept = length < room ? length : room;
        // memmove, unlike memcpy, permits the text to overlap the window.
        std::memmove(m_window.m_pos, text, kept);
        m_window.m_pos += kept;
        m_window.m_free -= kept;
    }

private:
    CharBuffer& m_window;
};

void WriteDecimal(Output& out, unsigned long long value, bool negative)
{
    // A 64-bit value has at most 20 digits, so there is room for them and a sign. Digits are
    // produced from the last to the first, hence the filling from the end.
    char digits[24];
    char* end = digits + sizeof(digits);
    char* p = end;
    do
    {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (negative)
    {
        *--p = '-';
    }
    out.Write(p, static_cast<unsigned int>(end - p));
}

void WriteSigned(Output& out, long long value)
{
    // Negating in unsigned arithmetic keeps the most negative value exact.
    const unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    WriteDecimal(out, magnitude, value < 0);
}

void WriteText(Output& out, const char* text)
{
    out.Write(text, static_cast<unsigned int>(std::strlen(text)));
}

// The placeholder options go into a printf conversion, so only flags, a width and a precision are let
// through; any other character (a conversion, a length modifier, '*') would make printf read arguments that
// were never passed.
bool IsSafeFloatOptions(const char* options)
{
    // Accepts the empty string, "8.3" and "-08.3", but not "5d": whatever is left after flags,
    // width and precision makes the final test fail.
    const char* p = options;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
    {
        ++p;
    }
    while (*p >= '0' && *p <= '9')
    {
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
        {
            ++p;
        }
    }
    return *p == '\0';
}

void WriteFloating(Output& out, double value, const char* options, const char* errorText)
{
    if (!IsSafeFloatOptions(options))
    {
        WriteText(out, errorText);
        return;
    }
    // Exactly enough for '%', 13 option characters, 'f' and the terminator. Options ".2" give
    // "%.2f", and empty options give "%f".
    char conversion[kMaxOptionsLength + 3];
    std::snprintf(conversion, sizeof(conversion), "%%%sf", options);
    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(text, sizeof(text), conversion, value);
#pragma GCC diagnostic pop
    if (written < 0)
    {
        WriteText(out, errorText);
        return;
    }
    // snprintf returns the full length even when it had to cut the text. A value of 1e300 needs
    // 308 characters with "%f", of which the 63 that fit are written.
    const unsigned int length = written < static_cast<int>(sizeof(text))
                                    ? static_cast<unsigned int>(written)
                                    : static_cast<unsigned int>(sizeof(text) - 1);
    out.Write(text, length);
}

} // namespace

void Formatter<int>::Append(Output& out, int value, const char*)
{
    WriteSigned(out, value);
}

void Formatter<long long>::Append(Output& out, long long value, const char*)
{
    WriteSigned(out, value);
}

void Formatter<unsigned int>::Append(Output& out, unsigned int value, const char*)
{
    WriteDecimal(out, value, false);
}

void Formatter<unsigned long>::Append(Output& out, unsigned long value, const char*)
{
    WriteDecimal(out, value, false);
}

void Formatter<unsigned char>::Append(Output& out, unsigned char value, const char*)
{
    // Printed as a number, not as a character: 65 gives "65".
    WriteDecimal(out, value, false);
}

void Formatter<bool>::Append(Output& out, bool value, const char*)
{
    out.Write(value ? "1" : "0", 1);
}

void Formatter<float>::Append(Output& out, float value, const char* options)
{
    WriteFloating(out, static_cast<double>(value), options, "<Error printing float>");
}

void Formatter<double>::Append(Output& out, double value, const char* options)
{
    WriteFloating(out, value, options, "<Error printing double>");
}

void Formatter<const char*>::Append(Output& out, const char* value, const char*)
{
    WriteText(out, value != nullptr ? value : "<NULL>");
}

void Formatter<std::string>::Append(Output& out, const std::string& value, const char*)
{
    // Written by size, so zero bytes inside the string are kept.
    out.Write(value.data(), static_cast<unsigned int>(value.size()));
}

void Formatter<AsciiString>::Append(Output& out, const AsciiString& value, const char*)
{
    out.Write(value._GetPtr(), value.GetLength());
}

void Formatter<const void*>::Append(Output& out, const void* value, const char*)
{
    char text[24];
    // Always 18 characters, "0x" and 16 zero-padded digits, so the buffer cannot be too small.
    const int written = std::snprintf(text, sizeof(text), "0x%016llX",
                                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
    out.Write(text, static_cast<unsigned int>(written));
}

void Format(Output& out, const char* format, const Argument* arguments, unsigned int count)
{
    if (format == nullptr)
    {
        return;
    }
    // run marks the start of literal text not yet written, and p scans ahead of it. The text goes
    // out in one piece when a placeholder or the end is reached.
    const char* run = format;
    const char* p = format;
    while (*p != '\0')
    {
        if (*p != '{')
        {
            ++p;
            continue;
        }
        const char* q = p + 1;
        unsigned int index = 0;
        while (*q >= '0' && *q <= '9')
        {
            // Saturates; any index this large has no argument anyway.
            const unsigned int digit = static_cast<unsigned int>(*q - '0');
            // The test asks whether index * 10 + digit would exceed 32 bits before computing it,
            // so a huge index cannot wrap round to a small one that has an argument.
            index = index > (0xffffffffu - digit) / 10 ? 0xffffffffu : index * 10 + digit;
            ++q;
        }
        const char* options = q;
        unsigned int optionsLength = 0;
        if (*q == ':')
        {
            options = ++q;
            while (*q != '\0' && *q != '}')
            {
                ++q;
            }
            optionsLength = static_cast<unsigned int>(q - options);
        }
        // "{}" and an unclosed "{0" remain text, while "{:.2}" counts as argument 0 because the
        // options moved q on. Doubling a brace is no escape: "{{0}" with the value 5 gives "{5".
        if (*q != '}' || q == p + 1)
        {
            // Not a placeholder: the brace stays as text and copying goes on after it.
            ++p;
            continue;
        }
        out.Write(run, static_cast<unsigned int>(p - run));
        if (index < count)
        {
            char optionsText[kMaxOptionsLength + 1];
            // Options beyond 13 characters are cut off, which is the length the conversion buffer
            // in WriteFloating is sized for.
            const unsigned int kept = optionsLength < kMaxOptionsLength ? optionsLength : kMaxOptionsLength;
            std::memcpy(optionsText, options, kept);
            optionsText[kept] = '\0';
            arguments[index].append(out, arguments[index].value, optionsText);
        }
        else
        {
            // An index without an argument is put back as text, without its options: "{7:.2}" with
            // two arguments gives "{7}".
            out.Write("{", 1);
            WriteDecimal(out, index, false);
            out.Write("}", 1);
        }
        p = q + 1;
        run = p;
    }
    out.Write(run, static_cast<unsigned int>(p - run));
}

void FormatInto(std::string& out, const char* format, const Argument* arguments, unsigned int count)
{
    Accumulator text;
    Format(text, format, arguments, count);
    out.append(text.Data(), text.Size());
}

void FormatInto(AsciiString& out, const char* format, const Argument* arguments, unsigned int count)
{
    Accumulator text;
    Format(text, format, arguments, count);
    const unsigned int oldLength = out.GetLength();
    // Keeps the new length within 0xfffffffe. The text is dropped as a whole when it would go
    // beyond that, and the target stays unchanged.
    if (text.Size() == 0 || text.Size() > 0xfffffffeu - oldLength)
    {
        return;
    }
    // Resized and copied directly: Append would drop text whose first byte is zero.
    out.Resize(oldLength + text.Size());
    // The pointer is taken after the resize, since growing may move the characters.
    std::memcpy(out._GetWritablePtr() + oldLength, text.Data(), text.Size());
}

void FormatInto(AsciiStringBuilder& out, const char* format, const Argument* arguments, unsigned int count)
{
    Accumulator text;
    Format(text, format, arguments, count);
    out.Append(text.Data(), text.Size());
}

void FormatInto(CharBuffer& out, const char* format, const Argument* arguments, unsigned int count)
{
    // Without a single free byte there is no place even for the terminator, so the buffer is left
    // untouched. Otherwise the terminator is written without advancing m_pos, and a following call
    // continues over it.
    if (out.m_free == 0)
    {
        return;
    }
    WindowOutput window(out);
    Format(window, format, arguments, count);
    *out.m_pos = '\0';
}

} // namespace StringFormatHelper
} // namespace Plinth

namespace
{

bool IsConversion(char c)
{
    // strchr also finds the terminating zero of its string, so without the first test the end of a
    // format would pass as a conversion.
    return c != '\0' && std::strchr("AEFGXacdefginopsux", c) != nullptr;
}

} // namespace

// Appends the translated format to out and returns how many arguments it refers to, counting those
// taken by '*'. Flags, width, precision and length modifiers are parsed only to be skipped, so
// "%5.2f" becomes "{0}".
int ConvertFormatting(const char* printfFormat, std::string& out)
{
    int running = 0;
    const char* p = printfFormat;
    while (*p != '\0')
    {
        if (*p != '%')
        {
            out.push_back(*p++);
            continue;
        }
        if (p[1] == '%')
        {
            out.push_back('%');
            p += 2;
            continue;
        }
        const char* q = p + 1;
        int stars = 0;
        while (*q == ' ' || *q == '#' || *q == '+' || *q == '-' || *q == '0')
        {
            ++q;
        }
        if (*q == '*')
        {
            ++stars;
            ++q;
        }
        else
        {
            while (*q >= '0' && *q <= '9')
            {
                ++q;
            }
        }
        if (*q == '.')
        {
            ++q;
            if (*q == '*')
            {
                ++stars;
                ++q;
            }
            else
            {
                while (*q >= '0' && *q <= '9')
                {
                    ++q;
                }
            }
        }
        if (*q == 'L' || *q == 'j' || *q == 't' || *q == 'z')
        {
            ++q;
        }
        else if (*q == 'h' || *q == 'l')
        {
            const char modifier = *q++;
            if (*q == modifier)
            {
                ++q;
            }
        }
        if (IsConversion(*q))
        {
            // A '*' takes an argument ahead of the value, so the value's index moves up by one for
            // each: "%d %*d" becomes "{0} {2}" and the result is 3.
            const int k = running + stars;
            out.push_back('{');
            out.append(std::to_string(k));
            out.push_back('}');
            running = k + 1;
            p = q + 1;
        }
        else
        {
            // Not a conversion: only the '%' is consumed here, and the characters after it are
            // scanned again as ordinary text.
            out.push_back('%');
            ++p;
        }
    }
    return running;
}
