/*
 * Converts property values to text and back, and maps type numbers to names and default values.
 * Integers are read by ScanMagnitude and floats by strtof, with ScanInt, ScanUnsigned and
 * ScanFloat holding results within the type's range. Vectors, rotations and comma-separated
 * colours go through ScanComponents, which leaves outputs it does not reach as the caller set
 * them. Unreadable bool, number or colour text raises no error but falls back by type: true for
 * bools, 0 for single numbers and opaque white for colour names. Apart from constant tables and
 * defaults, nothing is kept between calls.
 */
#include "engine/ui/core/property_types.h"

#include "engine/core/web_colour.h"
#include "engine/ui/core/lattice_util.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Plinth
{
namespace
{
// Built before any property: their users run after static initialisation.
const AsciiString& ExposedNameOf(int index)
{
    // Indexed by type number, with slot 0 for anything invalid, so the order must follow the enum:
    // 7 is int, 8 colour, 10 uint. There is no bounds check; callers pass 0 to 10.
    static const AsciiString s_names[] = {"Invalid", "bool",     "string", "vector3", "vector2", "float",
                                          "rotation", "int",     "colour", "vector4", "uint"};
    return s_names[index];
}

const AsciiString& EnumeratorNameOf(int index)
{
    // Needs the same order as the exposed names, since one number indexes both tables.
    static const AsciiString s_names[] = {"UIPT_Invalid", "UIPT_bool",     "UIPT_string", "UIPT_vector3",
                                          "UIPT_vector2", "UIPT_float",    "UIPT_rotation", "UIPT_int",
                                          "UIPT_colour",  "UIPT_Vector4",  "UIPT_uint"};
    return s_names[index];
}

// The blanks the C scanners skip. IsBoolBlank is narrower: it leaves out vertical tab and form
// feed.
bool IsScanBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Digits after blanks and an optional sign, the magnitude held at 2^64 - 1.
bool ScanMagnitude(const char*& text, bool& negative, uint64_t& magnitude, bool& overflow)
{
    // Works on a copy, so the caller's pointer stays put when no number is found.
    const char* p = text;
    while (IsScanBlank(*p))
        ++p;
    negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // The digit must follow the sign directly: "-" and "+ 5" both fail.
    if (*p < '0' || *p > '9')
        return false;
    magnitude = 0;
    overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so the sum itself cannot wrap. With 1844674407370955161 read
        // so far, a 5 still fits and gives 2^64 - 1, while a 6 sets the flag. The flag then stays
        // set and callers check it before the magnitude; the loop goes on so that the text ends up
        // after the whole number.
        if (magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    text = p;
    return true;
}

bool IsBoolBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsHexDigit(char c, unsigned int& value)
{
    if (c >= '0' && c <= '9')
        value = static_cast<unsigned int>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = static_cast<unsigned int>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = static_cast<unsigned int>(c - 'A' + 10);
    else
        return false;
    return true;
}

// Needs a non-null text; ScanComponents tests for null first.
unsigned int CountCommas(const char* text)
{
    unsigned int count = 0;
    for (; *text; ++text)
        count += *text == ',' ? 1 : 0;
    return count;
}

// The comma count decides how many numbers are asked for, up to outputCount, and further ones are
// ignored. Reading stops at the first failure: "1,,3" sets the first output to 1 and leaves the
// other two alone.
template <typename T, typename Scan>
void ScanComponents(const char* text, T* outputs[], unsigned int outputCount, Scan scan)
{
    if (text == nullptr)
        return;
    const unsigned int commas = CountCommas(text);
    if (commas == 0)
    {
        // Text without a comma sets the first output only, and sets it to zero when unreadable. In
        // a list, an unreadable number leaves its output untouched instead.
        T value{};
        const char* p = text;
        if (!scan(p, value))
            value = T{};
        *outputs[0] = value;
        return;
    }
    unsigned int conversions = commas + 1;
    if (conversions > outputCount)
        conversions = outputCount;
    const char* p = text;
    for (unsigned int i = 0; i < conversions; ++i)
    {
        if (i > 0)
        {
            // The comma must come right after the number, so "1 ,2" stops after the 1. Blanks
            // behind the comma are skipped by the scanner, so "1, 2" reads both.
            if (*p != ',')
                return;
            ++p;
        }
        T value{};
        if (!scan(p, value))
            return;
        *outputs[i] = value;
    }
}

// The float, vector and rotation forms of Serialize all end up here, so a component is written the
// same way in each of them.
AsciiString PackedFloat(float value)
{
    char buffer[64];
    LatticeUtil::CreatePackedFloatStr(buffer, sizeof(buffer), value, 5);
    return AsciiString(buffer);
}
} // namespace

namespace UIPropertyType
{
const AsciiString& ToExposedName(int type)
{
    // Numbers outside 1 to 10, UIPT_Invalid (255) among them, go to slot 0, which keeps the index
    // inside the table.
    return ExposedNameOf(IsValid(type) ? type : 0);
}

const AsciiString& ToEnumeratorName(int type)
{
    return EnumeratorNameOf(IsValid(type) ? type : 0);
}
} // namespace UIPropertyType

UIPropertyType::UIPropertyType UIPropertyType_Parse(const AsciiString& name)
{
    // Both spellings count, so "int" and "UIPT_int" give the same type. No two names are alike, so
    // the order affects only how soon a match is found. Slot 0 is left out because a miss returns
    // UIPT_Invalid anyway.
    static const int c_order[] = {1, 2, 3, 4, 5, 6, 7, 10, 8, 9};
    for (int type : c_order)
    {
        if (PropertyValueEquals(name, ExposedNameOf(type)) || PropertyValueEquals(name, EnumeratorNameOf(type)))
            return static_cast<UIPropertyType::UIPropertyType>(type);
    }
    return UIPropertyType::UIPT_Invalid;
}

// Defaults are returned by reference, so each must be an object with static lifetime: a local
// static or a constant of the value's class.
template <> const bool& UIPropertyType_DefaultValue<bool>()
{
    static const bool s_value = false;
    return s_value;
}
template <> const AsciiString& UIPropertyType_DefaultValue<AsciiString>()
{
    return AsciiString::EmptyString;
}
template <> const _Vector3<float>& UIPropertyType_DefaultValue<_Vector3<float>>()
{
    return _Vector3<float>::Zero;
}
template <> const _Vector2<float>& UIPropertyType_DefaultValue<_Vector2<float>>()
{
    return _Vector2<float>::Zero;
}
template <> const float& UIPropertyType_DefaultValue<float>()
{
    static const float s_value = 0;
    return s_value;
}
template <> const ComponentRotation& UIPropertyType_DefaultValue<ComponentRotation>()
{
    static const ComponentRotation s_value;
    return s_value;
}
template <> const int& UIPropertyType_DefaultValue<int>()
{
    static const int s_value = 0;
    return s_value;
}
template <> const Colour& UIPropertyType_DefaultValue<Colour>()
{
    // Opaque white, not zero; Deserialize<Colour> gives the same word for empty or unknown text,
    // and the two should stay in step.
    static const Colour s_value(0xFFFFFFFFu);
    return s_value;
}
template <> const _Vector4<float>& UIPropertyType_DefaultValue<_Vector4<float>>()
{
    return _Vector4<float>::Zero;
}
template <> const unsigned int& UIPropertyType_DefaultValue<unsigned int>()
{
    static const unsigned int s_value = 0;
    return s_value;
}

namespace UIPropertySerializationUtil
{
bool ScanInt(const char*& text, int& out)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    if (!ScanMagnitude(text, negative, magnitude, overflow))
        return false;
    // The negative side reaches one further than the positive, so 2^31 is allowed here and negated
    // in 64 bits, where it fits. "-2147483649" is held at INT32_MIN and "3000000000" at INT32_MAX.
    if (negative)
        out = overflow || magnitude > 0x80000000ull ? INT32_MIN : static_cast<int>(-static_cast<int64_t>(magnitude));
    else
        out = overflow || magnitude > 0x7FFFFFFFull ? INT32_MAX : static_cast<int>(magnitude);
    return true;
}

bool ScanUnsigned(const char*& text, unsigned int& out)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    if (!ScanMagnitude(text, negative, magnitude, overflow))
        return false;
    // The range is checked before the sign, so "-5000000000" is held at the maximum and does not
    // wrap.
    if (overflow || magnitude > 0xFFFFFFFFull)
    {
        out = 0xFFFFFFFFu;
        return true;
    }
    // A minus sign wraps, as the C scanner's "%u" does.
    const uint32_t value = static_cast<uint32_t>(magnitude);
    // "-1" becomes 0 - 1, which is 4294967295.
    out = negative ? 0u - value : value;
    return true;
}

bool ScanFloat(const char*& text, float& out)
{
    if (text == nullptr)
        return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    const float value = std::strtof(text, &end);
    if (end == text)
        return false;
    // Only overflow is held at the limit: "1e50" becomes FLT_MAX. A written "inf" sets no range
    // error and stays infinite, and a result too small for a float is kept as strtof returned it.
    if (errno == ERANGE && std::isinf(value))
        out = value > 0 ? FLT_MAX : -FLT_MAX;
    else
        out = value;
    text = end;
    return true;
}

void ParseComponentsi(const char* text, int& x, int& y)
{
    int* outputs[] = {&x, &y};
    ScanComponents<int>(text, outputs, 2, [](const char*& p, int& v) { return ScanInt(p, v); });
}

void ParseComponentsi(const char* text, int& x, int& y, int& z, int& w)
{
    int* outputs[] = {&x, &y, &z, &w};
    ScanComponents<int>(text, outputs, 4, [](const char*& p, int& v) { return ScanInt(p, v); });
}

void ParseComponentsf(const char* text, float& x, float& y)
{
    float* outputs[] = {&x, &y};
    ScanComponents<float>(text, outputs, 2, [](const char*& p, float& v) { return ScanFloat(p, v); });
}

void ParseComponentsf(const char* text, float& x, float& y, float& z)
{
    float* outputs[] = {&x, &y, &z};
    ScanComponents<float>(text, outputs, 3, [](const char*& p, float& v) { return ScanFloat(p, v); });
}

void ParseComponentsf(const char* text, float& x, float& y, float& z, float& w)
{
    float* outputs[] = {&x, &y, &z, &w};
    ScanComponents<float>(text, outputs, 4, [](const char*& p, float& v) { return ScanFloat(p, v); });
}
} // namespace UIPropertySerializationUtil

// Deserialize<bool> reads both words back to the same value.
AsciiString Serialize(bool value)
{
    return AsciiString(value ? "True" : "False");
}

AsciiString Serialize(const AsciiString& value)
{
    return value;
}

AsciiString Serialize(float value)
{
    return PackedFloat(value);
}

AsciiString Serialize(const _Vector2<float>& value)
{
    AsciiString text = PackedFloat(value.x);
    text.Append(",");
    text.Append(PackedFloat(value.y)._GetPtr());
    return text;
}

// Extends the two-component text, as the four-component form extends this one, giving "x,y,z"
// without blanks.
AsciiString Serialize(const _Vector3<float>& value)
{
    AsciiString text = Serialize(_Vector2<float>(value.x, value.y));
    text.Append(",");
    text.Append(PackedFloat(value.z)._GetPtr());
    return text;
}

AsciiString Serialize(const _Vector4<float>& value)
{
    AsciiString text = Serialize(_Vector3<float>(value.x, value.y, value.z));
    text.Append(",");
    text.Append(PackedFloat(value.w)._GetPtr());
    return text;
}

AsciiString Serialize(const ComponentRotation& value)
{
    return Serialize(_Vector3<float>(value.x, value.y, value.z));
}

AsciiString Serialize(int value)
{
    // The longest int, "-2147483648", takes 11 characters and a terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    return AsciiString(buffer);
}

AsciiString Serialize(unsigned int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%u", value);
    return AsciiString(buffer);
}

AsciiString Serialize(const Colour& value)
{
    // The word holds alpha in its top byte, then red, green and blue, but the text puts alpha
    // last: 0x80FF0000 is written as "255,0,0,128".
    const uint32_t c = value.PlatformColour();
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d,%d,%d,%d", static_cast<int>((c >> 16) & 0xFF),
                  static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF), static_cast<int>((c >> 24) & 0xFF));
    return AsciiString(buffer);
}

// Text is true unless it is null, blank or, as a whole, a false spelling: a zero number, "n",
// "no", "f" or "false" in either case. So "yes", "1", "0.5" and "nope" are all true.
template <> bool Deserialize<bool>(const char* text)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (IsBoolBlank(*p))
        ++p;
    if (*p == 0)
        return false;
    const char* q = p;
    bool matched = false;
    // A signed number can only match if a 0 follows the sign; "-5" stays unmatched and is
    // therefore true. So is ".0", since a zero has to begin with the digit.
    if (*q == '+' || *q == '-')
    {
        if (q[1] == '0')
        {
            q += 2;
            matched = true;
        }
    }
    else if (*q == '0')
    {
        ++q;
        matched = true;
    }
    if (matched)
    {
        while (*q == '0')
            ++q;
        if (*q == '.')
        {
            ++q;
            while (*q == '0')
                ++q;
        }
        // An exponent leaves zero at zero, so "0e5" and "0.0d+3" are false. Without digits after
        // it the letter is not consumed, and "0e" ends up true as leftover text.
        if (*q == 'e' || *q == 'E' || *q == 'd' || *q == 'D')
        {
            const char* r = q + 1;
            if (*r == '+' || *r == '-')
                ++r;
            if (*r >= '0' && *r <= '9')
            {
                while (*r >= '0' && *r <= '9')
                    ++r;
                q = r;
            }
        }
    }
    else if (*q == 'n' || *q == 'N')
    {
        ++q;
        if (*q == 'o' || *q == 'O')
            ++q;
        matched = true;
    }
    else if (*q == 'f' || *q == 'F')
    {
        ++q;
        static const char c_alse[] = "alse";
        bool all = true;
        // Stops at the first mismatch, so it never reads past the terminator of a short text. For
        // "fa" only the "f" is consumed, and the leftover "a" makes the result true.
        for (int i = 0; i < 4; ++i)
        {
            const char c = q[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != c_alse[i])
            {
                all = false;
                break;
            }
        }
        if (all)
            q += 4;
        matched = true;
    }
    if (!matched)
        return true;
    // Trailing blanks are allowed but nothing else: "0 " is false, "0 x" is true.
    while (IsBoolBlank(*q))
        ++q;
    return *q != 0;
}

template <> AsciiString Deserialize<AsciiString>(const char* text)
{
    return AsciiString(text);
}

// Only the number at the front counts, so "2.5px" gives 2.5.
template <> float Deserialize<float>(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;
    float value = 0;
    const char* p = text;
    return UIPropertySerializationUtil::ScanFloat(p, value) ? value : 0.0f;
}

// Reading stops at the first character that is not a digit: "12abc" gives 12 and "1.9" gives 1.
template <> int Deserialize<int>(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;
    int value = 0;
    const char* p = text;
    return UIPropertySerializationUtil::ScanInt(p, value) ? value : 0;
}

template <> UIAnimationLerp::UIAnimationLerp Deserialize<UIAnimationLerp::UIAnimationLerp>(const char* text)
{
    return UIAnimationLerp::Deserialize(AsciiString(text ? text : ""));
}

template <> unsigned int Deserialize<unsigned int>(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;
    unsigned int value = 0;
    const char* p = text;
    return UIPropertySerializationUtil::ScanUnsigned(p, value) ? value : 0u;
}

// Components the text does not supply keep what the default constructor gave them, as in the other
// vector and rotation readers.
template <> _Vector2<float> Deserialize<_Vector2<float>>(const char* text)
{
    _Vector2<float> v;
    if (text && *text)
        UIPropertySerializationUtil::ParseComponentsf(text, v.x, v.y);
    return v;
}

template <> _Vector3<float> Deserialize<_Vector3<float>>(const char* text)
{
    _Vector3<float> v;
    if (text && *text)
        UIPropertySerializationUtil::ParseComponentsf(text, v.x, v.y, v.z);
    return v;
}

template <> _Vector4<float> Deserialize<_Vector4<float>>(const char* text)
{
    _Vector4<float> v;
    if (text && *text)
        UIPropertySerializationUtil::ParseComponentsf(text, v.x, v.y, v.z, v.w);
    return v;
}

template <> ComponentRotation Deserialize<ComponentRotation>(const char* text)
{
    ComponentRotation r;
    if (text && *text)
        UIPropertySerializationUtil::ParseComponentsf(text, r.x, r.y, r.z);
    return r;
}

// Tries three forms in turn: a comma list, hex after a lower-case "0x", and a colour name.
template <> Colour Deserialize<Colour>(const char* text)
{
    if (text == nullptr || *text == 0)
        return Colour(0xFFFFFFFFu);
    if (std::strchr(text, ',') != nullptr)
    {
        // Parts missing from the list stay 0, alpha included: "255,0,0" gives 0x00FF0000.
        int r = 0, g = 0, b = 0, a = 0;
        UIPropertySerializationUtil::ParseComponentsi(text, r, g, b, a);
        // Only the low eight bits of each part are used, so 256 becomes 0 and -1 becomes 255.
        const uint32_t word = ((static_cast<uint32_t>(a) & 0xFF) << 24) | ((static_cast<uint32_t>(r) & 0xFF) << 16) |
                              ((static_cast<uint32_t>(g) & 0xFF) << 8) | (static_cast<uint32_t>(b) & 0xFF);
        return Colour(word);
    }
    if (text[0] == '0' && text[1] == 'x')
    {
        // Starting from all ones makes short hex opaque: the six digits of "0xFF0000" leave the
        // top byte at FF and give 0xFFFF0000. Eight digits push out every starting bit, so
        // "0x80FF0000" keeps its own alpha.
        uint32_t accumulator = 0xFFFFFFFFu;
        const char* p = text + 2;
        // Takes at most eight digits and ignores what follows them; a non-hex character among
        // those eight turns the whole result white.
        for (int i = 0; i < 8 && p[i]; ++i)
        {
            unsigned int digit = 0;
            if (!IsHexDigit(p[i], digit))
                return Colour(0xFFFFFFFFu);
            accumulator = (accumulator << 4) | digit;
        }
        return Colour(accumulator);
    }
    const WebColour::Type type = WebColour::Parse(text);
    if (type == WebColour::Invalid)
        return Colour(0xFFFFFFFFu);
    return Colour(WebColour::ToARGB(type));
}
} // namespace Plinth
