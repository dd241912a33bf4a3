#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/ascii_string_builder.h"

#include <string>
#include <type_traits>

namespace Plinth
{
namespace StringFormatHelper
{

// A fixed output window: the write position and the bytes still free there. Output stops when one byte
// is left, which always receives the terminator; the position stays on the terminator, so a further
// format continues the text.
struct CharBuffer
{
    CharBuffer(char* buffer, unsigned int size) : m_pos(buffer), m_free(size) {}
    template <unsigned long N>
    explicit CharBuffer(char (&array)[N]) : m_pos(array), m_free(static_cast<unsigned int>(N))
    {
    }

    char* m_pos;
    unsigned int m_free;
};

// Where formatted text goes; one implementation per kind of output.
class Output
{
public:
    virtual void Write(const char* text, unsigned int length) = 0;

protected:
    ~Output() = default;
};

// Per-type formatting: Formatter<T>::Append(output, value, options), where options is the text after ':' in
// the placeholder (at most 13 characters, empty when there is none).
template <typename T>
struct Formatter;

template <>
struct Formatter<int>
{
    static void Append(Output& out, int value, const char* options);
};
template <>
struct Formatter<long long>
{
    static void Append(Output& out, long long value, const char* options);
};
template <>
struct Formatter<unsigned int>
{
    static void Append(Output& out, unsigned int value, const char* options);
};
template <>
struct Formatter<unsigned long>
{
    static void Append(Output& out, unsigned long value, const char* options);
};
template <>
struct Formatter<unsigned char>
{
    static void Append(Output& out, unsigned char value, const char* options);
};
template <>
struct Formatter<bool>
{
    static void Append(Output& out, bool value, const char* options);
};
template <>
struct Formatter<float>
{
    static void Append(Output& out, float value, const char* options);
};
template <>
struct Formatter<double>
{
    static void Append(Output& out, double value, const char* options);
};
template <>
struct Formatter<const char*>
{
    static void Append(Output& out, const char* value, const char* options);
};
template <>
struct Formatter<std::string>
{
    static void Append(Output& out, const std::string& value, const char* options);
};
template <>
struct Formatter<AsciiString>
{
    static void Append(Output& out, const AsciiString& value, const char* options);
};
template <>
struct Formatter<const void*>
{
    static void Append(Output& out, const void* value, const char* options);
};

// The formatter type an argument of type T uses: char pointers and arrays print as text, every other
// pointer as an address, other integer types as the listed type of their signedness and size.
template <typename T>
struct ArgumentKind
{
    using Decayed = std::remove_cv_t<std::decay_t<T>>;
    using Type = std::conditional_t<
        std::is_same_v<Decayed, char*> || std::is_same_v<Decayed, const char*>, const char*,
        std::conditional_t<
            std::is_pointer_v<Decayed>, const void*,
            std::conditional_t<
                std::is_same_v<Decayed, bool> || std::is_same_v<Decayed, unsigned char> ||
                    !std::is_integral_v<Decayed>,
                Decayed,
                std::conditional_t<std::is_signed_v<Decayed>,
                                   std::conditional_t<(sizeof(Decayed) <= sizeof(int)), int, long long>,
                                   std::conditional_t<(sizeof(Decayed) <= sizeof(unsigned int)), unsigned int,
                                                      unsigned long>>>>>;
};

struct Argument
{
    void (*append)(Output& out, const void* value, const char* options);
    const void* value;
};

template <typename Kind>
void AppendArgument(Output& out, const void* value, const char* options)
{
    Formatter<Kind>::Append(out, *static_cast<const Kind*>(value), options);
}

void Format(Output& out, const char* format, const Argument* arguments, unsigned int count);

void FormatInto(std::string& out, const char* format, const Argument* arguments, unsigned int count);
void FormatInto(AsciiString& out, const char* format, const Argument* arguments, unsigned int count);
void FormatInto(AsciiStringBuilder& out, const char* format, const Argument* arguments, unsigned int count);
void FormatInto(CharBuffer& out, const char* format, const Argument* arguments, unsigned int count);

template <typename T>
struct StoredArgument
{
    using Kind = typename ArgumentKind<T>::Type;
    static_assert(std::is_same_v<Kind, int> || std::is_same_v<Kind, long long> ||
                      std::is_same_v<Kind, unsigned int> || std::is_same_v<Kind, unsigned long> ||
                      std::is_same_v<Kind, unsigned char> || std::is_same_v<Kind, bool> ||
                      std::is_same_v<Kind, float> || std::is_same_v<Kind, double> ||
                      std::is_same_v<Kind, const char*> || std::is_same_v<Kind, std::string> ||
                      std::is_same_v<Kind, AsciiString> || std::is_same_v<Kind, const void*>,
                  "Plinth::StringFormat has no formatter for this argument type");

    explicit StoredArgument(const T& value) : m_value(Convert(value)) {}

    Argument Get() const { return Argument{&AppendArgument<Kind>, Address()}; }

private:
    static constexpr bool kByValue = !std::is_same_v<std::remove_cv_t<T>, Kind>;
    using Storage = std::conditional_t<kByValue, Kind, const Kind*>;

    static Storage Convert(const T& value)
    {
        if constexpr (kByValue)
        {
            return static_cast<Kind>(value);
        }
        else
        {
            return &value;
        }
    }

    const void* Address() const
    {
        if constexpr (kByValue)
        {
            return &m_value;
        }
        else
        {
            return m_value;
        }
    }

    Storage m_value;
};

template <typename Out, typename... Args>
Out& FormatArguments(Out& out, const char* format, const StoredArgument<Args>&... stored)
{
    const Argument arguments[sizeof...(Args) + 1] = {stored.Get()..., Argument{nullptr, nullptr}};
    FormatInto(out, format, arguments, static_cast<unsigned int>(sizeof...(Args)));
    return out;
}

} // namespace StringFormatHelper

// Formats the arguments into the output (a std::string, AsciiString or AsciiStringBuilder receives
// the text appended; a CharBuffer continues at its position). Placeholders are "{index}" or
// "{index:options}"; a placeholder without an argument is written back as "{index}".
template <typename Out, typename... Args>
Out& StringFormat(Out& out, const char* format, const Args&... args)
{
    return StringFormatHelper::FormatArguments<Out, Args...>(
        out, format, StringFormatHelper::StoredArgument<Args>(args)...);
}

// A char array is written from its start through a CharBuffer over the whole array.
template <unsigned long N, typename... Args>
auto StringFormat(char (&out)[N], const char* format, const Args&... args) -> char (&)[N]
{
    StringFormatHelper::CharBuffer window(out);
    StringFormatHelper::FormatArguments<StringFormatHelper::CharBuffer, Args...>(
        window, format, StringFormatHelper::StoredArgument<Args>(args)...);
    return out;
}

} // namespace Plinth

// Appends the printf-style format rewritten with numbered placeholders ("%s and %d" becomes
// "{0} and {1}") and returns the number of arguments the format consumes, '*' widths included.
int ConvertFormatting(const char* printfFormat, std::string& out);
