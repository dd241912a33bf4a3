/*
 * Turns the text of SVG attributes into numbers, colours, paints, transforms, points and drawing
 * calls. A style string is cut into name and value pairs, and each pair takes the same route as a
 * single attribute: its name is looked up in a sorted table whose handler parses the value and
 * stores it in the caller's SVGOptionalState. Number reading ends in ScanNumber, and results are
 * narrowed through ToFloat, so huge values are limited instead of overflowing. Path data goes
 * through a tokenizer that hands out one number at a time with the command it belongs to, and
 * ParsePathData turns these into calls on the acceptor.
 */
#include "engine/resources/svg_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace Plinth
{
namespace
{
using VectorImageDOM::AffineTransform;
using VectorImageDOM::ColouringMode;

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Byte-wise comparison without regard to ASCII case, over NUL-terminated text.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char ca = static_cast<unsigned char>(ToLowerAscii(*a));
        const unsigned char cb = static_cast<unsigned char>(ToLowerAscii(*b));
        if (ca != cb || ca == 0)
            return int(ca) - int(cb);
    }
}

// Compares exactly length characters, so b may run on past them, as when a prefix such as "rgb("
// is tested. The check for a zero in b ends the loop at the terminator, so text shorter than
// length is a mismatch and is not read past its end.
bool EqualsNoCase(const char* a, const char* b, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]) || b[i] == 0)
            return false;
    return true;
}

// A decimal number at text (no white space skipped): optional sign, digits with an optional point,
// optional exponent. Answers the end of the number, or null when text holds none; the value is then
// left alone. Independent of the C locale, unlike strtod.
const char* ScanNumber(const char* text, double& value)
{
    const char* p = text;
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no leading '+'. Just one is taken, so
    // "--5" fails the digit test that follows.
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Only decimal forms: strtod would also take "inf", "nan" and hexadecimal.
    if (!(IsDigit(*p) || (*p == '.' && IsDigit(p[1]))))
        return nullptr;
    double magnitude = 0.0;
    const char* end = p + std::strlen(p);
    // Stops at the first character that cannot continue the number: "12px" gives 12 with the end
    // at 'p', and "1em" gives 1 because an 'e' without digits is no exponent.
    const std::from_chars_result result = std::from_chars(p, end, magnitude, std::chars_format::general);
    if (result.ptr == p)
        return nullptr;
    // from_chars leaves magnitude unmodified when the result is out of range, so a value has to be
    // chosen here: "1e-999" becomes 0 and "1e999" the largest double. The sign is applied
    // afterwards in both cases.
    if (result.ec == std::errc::result_out_of_range)
    {
        // Either too large or too small to hold: tiny when the exponent is negative, or when there
        // is no exponent and the whole part is zero.
        const char* e = p;
        bool wholePartZero = true;
        while (e < result.ptr && *e != 'e' && *e != 'E')
        {
            if (*e == '.')
                wholePartZero = wholePartZero && true;
            else if (IsDigit(*e) && *e != '0' && std::find(p, e, '.') == e)
                wholePartZero = false;
            ++e;
        }
        const bool hasExponent = e < result.ptr;
        const bool tiny = hasExponent ? (e + 1 < result.ptr && e[1] == '-') : wholePartZero;
        magnitude = tiny ? 0.0 : std::numeric_limits<double>::max();
    }
    value = negative ? -magnitude : magnitude;
    return result.ptr;
}

// As ScanNumber, after leading white space.
const char* ScanNumberAfterSpace(const char* text, double& value)
{
    return ScanNumber(SVGParser::SkipWhiteSpace(text), value);
}

// A per-cent sign after a number, white space allowed before it.
const char* SkipPercent(const char* text, bool& percent)
{
    const char* p = SVGParser::SkipWhiteSpace(text);
    percent = *p == '%';
    return percent ? p + 1 : text;
}

// ---- colour keywords -------------------------------------------------------------------------

// The keywords are the web colours of the core library. SVG also takes each "gray" keyword spelled
// "grey", which the web colours do not, so that spelling is read as the other. No keyword is longer
// than 20 letters, so longer text names no colour and is not copied.
constexpr std::size_t c_maxColourNameLength = 31;

// ---- presentation attributes -----------------------------------------------------------------

bool HandleIgnored(const char*, SVGOptionalState&)
{
    return false;
}

// Parses into a copy and stores it only on success, so a refused value leaves an earlier fill in
// place. ParsePaint refuses little: an unknown colour name comes back as solid black, not as a
// failure.
bool HandleFill(const char* value, SVGOptionalState& state)
{
    ColouringMode mode = state.m_fill.m_value;
    if (!SVGParser::ParsePaint(value, mode))
        return false;
    state.m_fill.Set(mode);
    return true;
}

bool HandleStroke(const char* value, SVGOptionalState& state)
{
    ColouringMode mode = state.m_stroke.m_value;
    if (!SVGParser::ParsePaint(value, mode))
        return false;
    state.m_stroke.Set(mode);
    return true;
}

// A per-cent value arrives as a fraction, "50%" as 0.5. The number is stored as read, without
// being limited to the range 0 to 1.
bool HandleFillOpacity(const char* value, SVGOptionalState& state)
{
    float opacity = 0.0f;
    if (!SVGParser::ParseNumber(value, opacity))
        return false;
    state.m_fillOpacity.Set(opacity);
    return true;
}

// Text after the number is not looked at, so "2px" gives a width of 2.
bool HandleStrokeWidth(const char* value, SVGOptionalState& state)
{
    float width = 0.0f;
    if (!SVGParser::ParseNumber(value, width))
        return false;
    state.m_strokeWidth.Set(width);
    return true;
}

// Stores 0 for "nonzero" and 1 for "evenodd", in any mix of case. The whole text must match; other
// text leaves the state alone.
bool HandleFillRule(const char* value, SVGOptionalState& state)
{
    if (CompareNoCase(value, "nonzero") == 0)
        state.m_fillRule.Set(0);
    else if (CompareNoCase(value, "evenodd") == 0)
        state.m_fillRule.Set(1);
    else
        return false;
    return true;
}

// The rows may stand in any order, since lookups use a sorted copy. Names are matched with regard
// to case and must be unique, as a search finds just one row for a name.
const CSSAttributeMapping c_attributes[] = {
    {"fill", HandleFill},
    {"fill-opacity", HandleFillOpacity},
    {"fill-rule", HandleFillRule},
    {"stroke", HandleStroke},
    {"stroke-width", HandleStrokeWidth},
    {"clip", HandleIgnored},
    {"color", HandleIgnored},
    {"cursor", HandleIgnored},
    {"display", HandleIgnored},
    {"overflow", HandleIgnored},
    {"visibility", HandleIgnored},
    {"clip-path", HandleIgnored},
    {"clip-rule", HandleIgnored},
    {"mask", HandleIgnored},
    {"opacity", HandleIgnored},
    {"enable-background", HandleIgnored},
    {"filter", HandleIgnored},
    {"flood-color", HandleIgnored},
    {"flood-opacity", HandleIgnored},
    {"lighting-color", HandleIgnored},
    {"stop-color", HandleIgnored},
    {"stop-opacity", HandleIgnored},
    {"pointer-events", HandleIgnored},
    {"color-interpolation", HandleIgnored},
    {"color-interpolation-filters", HandleIgnored},
    {"color-profile", HandleIgnored},
    {"color-rendering", HandleIgnored},
    {"image-rendering", HandleIgnored},
    {"marker", HandleIgnored},
    {"marker-end", HandleIgnored},
    {"marker-mid", HandleIgnored},
    {"marker-start", HandleIgnored},
    {"shape-rendering", HandleIgnored},
    {"stroke-dasharray", HandleIgnored},
    {"stroke-dashoffset", HandleIgnored},
    {"stroke-linecap", HandleIgnored},
    {"stroke-linejoin", HandleIgnored},
    {"stroke-miterlimit", HandleIgnored},
    {"stroke-opacity", HandleIgnored},
};
constexpr std::size_t c_attributeCount = sizeof(c_attributes) / sizeof(c_attributes[0]);
// A row added or removed must be matched by this count, or the build stops.
static_assert(c_attributeCount == 39, "the presentation attributes read or recognised");

struct SortedAttributes
{
    CSSAttributeMapping m_rows[c_attributeCount];

    SortedAttributes()
    {
        std::copy(std::begin(c_attributes), std::end(c_attributes), m_rows);
        // The order must be that of strcmp, because FindCSSAttributeMapping runs its binary search
        // with the same comparison.
        std::sort(std::begin(m_rows), std::end(m_rows),
                  [](const CSSAttributeMapping& a, const CSSAttributeMapping& b)
                  { return std::strcmp(a.m_name, b.m_name) < 0; });
    }
};

// Sorted on first use; a function-local static is initialised once even when two threads parse
// their first documents together.
const SortedAttributes& GetSortedAttributes()
{
    static const SortedAttributes s_sorted;
    return s_sorted;
}

// ---- transforms ------------------------------------------------------------------------------

// m becomes m·t: t applies to points first.
void Compose(AffineTransform& m, const AffineTransform& t)
{
    // The old terms are copied because each one is needed again after its field in m has been
    // replaced.
    const AffineTransform r = m;
    m.sx = r.sx * t.sx + r.shx * t.shy;
    m.shy = r.shy * t.sx + r.sy * t.shy;
    m.shx = r.sx * t.shx + r.shx * t.sy;
    m.sy = r.shy * t.shx + r.sy * t.sy;
    m.tx = r.sx * t.tx + r.shx * t.ty + r.tx;
    m.ty = r.shy * t.tx + r.sy * t.ty + r.ty;
}

enum TransformKind
{
    Transform_Matrix,
    Transform_Translate,
    Transform_Scale,
    Transform_Rotate,
    Transform_SkewX,
    Transform_SkewY,
};

struct TransformName
{
    const char* m_name;
    std::size_t m_length;
    TransformKind m_kind;
    // Fewer numbers than this make the transform unreadable: "matrix(1, 2, 3)" is refused.
    unsigned m_minCount;
    unsigned m_maxCount; // how many numbers may be written
};

// m_length must equal the length of the name, as it is compared before the letters are. No
// m_maxCount may exceed 6, the size of the array that ReadTransform fills.
const TransformName c_transformNames[] = {
    {"matrix", 6, Transform_Matrix, 6, 6}, {"translate", 9, Transform_Translate, 1, 2},
    {"scale", 5, Transform_Scale, 1, 2},   {"rotate", 6, Transform_Rotate, 1, 3},
    {"skewX", 5, Transform_SkewX, 1, 1},   {"skewY", 5, Transform_SkewY, 1, 1},
};

// The name is a slice of the attribute text with no terminator of its own. Comparing lengths first
// keeps a mere prefix, such as "skew", from matching. Case is ignored.
const TransformName* FindTransformName(const char* name, std::size_t length)
{
    for (const TransformName& entry : c_transformNames)
        if (entry.m_length == length && EqualsNoCase(entry.m_name, name, length))
            return &entry;
    return nullptr;
}

// One transform at text; answers the position after its ')' or null when it does not read.
const char* ReadTransform(const char* text, AffineTransform& result)
{
    const char* p = SVGParser::SkipWhiteSpace(text);
    const char* name = p;
    while (IsNameChar(*p))
        ++p;
    const TransformName* kind = FindTransformName(name, std::size_t(p - name));
    if (kind == nullptr)
        return nullptr;
    p = SVGParser::SkipWhiteSpace(p);
    if (*p != '(')
        return nullptr;
    ++p;

    double values[6] = {};
    unsigned count = 0;
    for (;;)
    {
        // Tested before the scan, so values is not written past the limit of this kind. The
        // closing bracket leaves the loop before this test, so a full set of numbers is still
        // accepted.
        if (count == kind->m_maxCount)
            return nullptr; // one number too many
        const char* end = ScanNumberAfterSpace(p, values[count]);
        // An empty list, "scale()", and a comma with nothing after it, "scale(2,)", both end here.
        if (end == nullptr)
            return nullptr;
        ++count;
        p = SVGParser::SkipWhiteSpace(end);
        if (*p == ')')
        {
            ++p;
            break;
        }
        // The comma is optional: "translate(10 20)" and "translate(10,20)" read alike.
        if (*p == ',')
            ++p;
    }
    if (count < kind->m_minCount)
        return nullptr;

    // Each case below writes just the terms its kind needs; the others keep what the default
    // constructor gives them.
    AffineTransform t;
    switch (kind->m_kind)
    {
    case Transform_Matrix:
        // The six numbers run down the columns of the matrix, not along its rows, so the second is
        // shy and the third shx.
        t.sx = SVGParser::ToFloat(values[0]);
        t.shy = SVGParser::ToFloat(values[1]);
        t.shx = SVGParser::ToFloat(values[2]);
        t.sy = SVGParser::ToFloat(values[3]);
        t.tx = SVGParser::ToFloat(values[4]);
        t.ty = SVGParser::ToFloat(values[5]);
        break;
    case Transform_Translate:
        t.tx = SVGParser::ToFloat(values[0]);
        // A lone number moves along x only, whereas for scale below a lone number applies to both
        // axes.
        t.ty = count > 1 ? SVGParser::ToFloat(values[1]) : 0.0f;
        break;
    case Transform_Scale:
        t.sx = SVGParser::ToFloat(values[0]);
        t.sy = count > 1 ? SVGParser::ToFloat(values[1]) : t.sx;
        break;
    case Transform_Rotate:
    {
        // The centred forms rotate(a, cx, cy) are not supported.
        if (count != 1)
            return nullptr;
        // Degrees become radians. rotate(90) gives c near 0 and s = 1, which takes the point (1,
        // 0) to about (0, 1).
        const double radians = values[0] * 0.017453292;
        const float c = float(std::cos(radians));
        const float s = float(std::sin(radians));
        t.sx = c;
        t.shy = s;
        t.shx = -s;
        t.sy = c;
        break;
    }
    case Transform_SkewX:
        t.shx = SVGParser::ToFloat(std::tan(values[0] * 0.017453292));
        break;
    case Transform_SkewY:
        t.shy = SVGParser::ToFloat(std::tan(values[0] * 0.017453292));
        break;
    }
    // Reached only once the whole transform has been read and accepted, so one that fails leaves
    // result untouched.
    Compose(result, t);
    return p;
}
} // namespace

// Case matters here: "Fill" is not found. The row belongs to a static table, so the caller may
// keep the pointer but does not own it. Null and unknown names both answer null.
const CSSAttributeMapping* FindCSSAttributeMapping(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const SortedAttributes& table = GetSortedAttributes();
    const CSSAttributeMapping* end = table.m_rows + c_attributeCount;
    const CSSAttributeMapping* found = std::lower_bound(table.m_rows, end, name,
                                                        [](const CSSAttributeMapping& row, const char* key)
                                                        { return std::strcmp(row.m_name, key) < 0; });
    // lower_bound answers the first row not less than the name, which is the next name in order,
    // or the end, when the name itself is absent.
    if (found == end || std::strcmp(found->m_name, name) != 0)
        return nullptr;
    return found;
}

// Rewrites the "grey" spelling in a local copy and leaves the lookup to WebColour: "DarkGrey"
// matches at i = 4, and its 'e' at index 6 becomes 'a', giving "DarkGray".
WebColour::Type FindColourName(const char* name)
{
    if (name == nullptr)
        return WebColour::Invalid;
    const std::size_t length = std::strlen(name);
    if (length > c_maxColourNameLength)
        return WebColour::Invalid;
    char spelled[c_maxColourNameLength + 1];
    std::memcpy(spelled, name, length + 1);
    // Written as i + 4 <= length because length - 4 would wrap round for names shorter than four
    // letters.
    for (std::size_t i = 0; i + 4 <= length; ++i)
        if (EqualsNoCase("grey", spelled + i, 4))
            spelled[i + 2] = 'a';
    return WebColour::Parse(spelled);
}

// Reads four numbers, x, y, width and height, and stores edges: "10 20 100 50" becomes left 10,
// top 20, right 110, bottom 70. The rectangle is assigned only after all four have been read. Text
// after the fourth is not looked at.
bool ParseViewBoxAttribute(const char* text, PlinthRectangleT<float>& rectangle)
{
    if (text == nullptr)
        return false;
    double values[4];
    const char* p = text;
    for (unsigned i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            p = SVGParser::SkipWhiteSpace(p);
            if (*p == ',')
                ++p;
        }
        p = ScanNumberAfterSpace(p, values[i]);
        if (p == nullptr)
            return false;
    }
    const float left = SVGParser::ToFloat(values[0]);
    const float top = SVGParser::ToFloat(values[1]);
    // The far edges are summed in double and then narrowed, so a huge width is limited by ToFloat
    // instead of becoming infinite.
    rectangle = PlinthRectangleT<float>(left, top, SVGParser::ToFloat(double(left) + values[2]),
                                        SVGParser::ToFloat(double(top) + values[3]));
    return true;
}

namespace SVGParser
{
bool IsWhiteSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

const char* SkipWhiteSpace(const char* text)
{
    while (IsWhiteSpace(*text))
        ++text;
    return text;
}

// Makes any double storable as a finite float: NaN becomes 0, and 1e300 becomes the largest float.
// NaN is handled first because clamp cannot order it, and the clamp comes before the cast because
// converting an out-of-range double to float is undefined.
float ToFloat(double value)
{
    if (std::isnan(value))
        return 0.0f;
    const double limit = double(std::numeric_limits<float>::max());
    return float(std::clamp(value, -limit, limit));
}

// Reads one number, dividing by 100 when a per-cent sign follows, so "50%" gives 0.5. What comes
// after is ignored. On false the value keeps what the caller put there, so a default may be set
// beforehand.
bool ParseNumber(const char* text, float& value)
{
    if (text == nullptr)
        return false;
    double number = 0.0;
    const char* end = ScanNumberAfterSpace(text, number);
    if (end == nullptr)
        return false;
    bool percent = false;
    SkipPercent(end, percent);
    if (percent)
        number /= 100.0;
    value = ToFloat(number);
    return true;
}

// Reads "#" digits, "rgb(...)" or a colour name. The colour is written only when the answer is
// true; ParsePaint depends on that to keep its black default. Text that starts with '#' always
// succeeds, since missing or bad digits count as 0.
bool ParseColour(const char* text, Colour& colour)
{
    if (text == nullptr)
        return false;
    const char* p = SkipWhiteSpace(text);
    if (*p == '#')
    {
        ++p;
        const std::size_t available = std::strlen(p);
        auto digit = [&](std::size_t i) -> unsigned
        {
            if (i >= available)
                return 0;
            const char c = p[i];
            if (c >= '0' && c <= '9')
                return unsigned(c - '0');
            if (c >= 'a' && c <= 'f')
                return unsigned(c - 'a' + 10);
            if (c >= 'A' && c <= 'F')
                return unsigned(c - 'A' + 10);
            return 0; // not a hexadecimal digit
        };
        unsigned r, g, b;
        // A letter or digit in fourth place selects the long form. "#abcd" is therefore read as
        // ab, cd and 00, while "#f80" followed by a blank or the end is the short form.
        const bool six =
            available > 3 && (IsDigit(p[3]) || (ToLowerAscii(p[3]) >= 'a' && ToLowerAscii(p[3]) <= 'z'));
        if (six)
        {
            r = digit(0) * 16 + digit(1);
            g = digit(2) * 16 + digit(3);
            b = digit(4) * 16 + digit(5);
        }
        else
        {
            // Times 17 doubles the digit, as d * 16 + d: "#f80" gives 255, 136 and 0, the same as
            // "#ff8800".
            r = digit(0) * 17;
            g = digit(1) * 17;
            b = digit(2) * 17;
        }
        colour = Colour(0xFF000000u | (r << 16) | (g << 8) | b);
        return true;
    }
    if (EqualsNoCase("rgb(", p, 4))
    {
        p += 4;
        unsigned channels[3];
        for (unsigned i = 0; i < 3; ++i)
        {
            if (*SkipWhiteSpace(p) == 0)
                return false; // the text ended before this number
            double number = 0.0;
            const char* end = ScanNumberAfterSpace(p, number);
            if (end == nullptr)
                end = p; // as strtod: no number reads as 0 and moves nothing
            // As a fraction of 255 rather than times 2.55, whose rounding would make 100% read 254.
            if (*end == '%')
                number = number * 255.0 / 100.0;
            if (std::isnan(number))
                number = 0.0;
            // Limits first and then drops the fraction: 300 becomes 255, -5 becomes 0, and 50% is
            // 127.5 and becomes 127. Without the limit, a channel could spill into its neighbours
            // when shifted.
            channels[i] = unsigned(std::clamp(number, 0.0, 255.0));
            p = end;
            if (*p == '%')
                ++p;
            p = SkipWhiteSpace(p);
            if (i < 2)
            {
                // The first two numbers must be followed by a comma or a bracket, so "rgb(10 20
                // 30)" is refused. This also proves that p is not at the terminator before it
                // steps one further. Nothing is required after the third number.
                if (*p != ',' && *p != ')')
                    return false;
                p = SkipWhiteSpace(p + 1);
            }
        }
        colour = Colour(0xFF000000u | (channels[0] << 16) | (channels[1] << 8) | channels[2]);
        return true;
    }
    const WebColour::Type named = FindColourName(p);
    if (named == WebColour::Invalid)
        return false;
    colour = Colour(named);
    return true;
}

// Tells apart no paint, a reference to an element by id, and a solid colour. It fails only for
// null and for a "url(" whose content does not begin with '#'. The result is built aside and
// assigned at the end, so mode is unchanged on false.
bool ParsePaint(const char* text, ColouringMode& mode)
{
    if (text == nullptr)
        return false;
    const char* p = SkipWhiteSpace(text);
    ColouringMode result;
    if (CompareNoCase(p, "none") == 0)
    {
        result.m_kind = ColouringMode::Kind_None;
    }
    else if (EqualsNoCase("url(", p, 4))
    {
        p = SkipWhiteSpace(p + 4);
        if (*p != '#')
            return false;
        ++p;
        // The id lies between '#' and ')': "url(#grad1)" gives "grad1". Without a closing bracket,
        // the rest of the text is the id.
        const char* end = std::strchr(p, ')');
        const std::size_t length = end != nullptr ? std::size_t(end - p) : std::strlen(p);
        result.m_kind = ColouringMode::Kind_PaintMethod;
        result.m_referenceId.Set(p, unsigned(length));
    }
    else
    {
        result.m_kind = ColouringMode::Kind_Solid;
        result.m_colour = Colour(0xFF000000u);
        // The answer is ignored on purpose of the default above: when the colour cannot be read,
        // black stays.
        ParseColour(p, result.m_colour);
    }
    // Only the id is recorded here; no paint method is looked up, so the pointer starts out null.
    result.m_paintMethod = nullptr;
    mode = result;
    return true;
}

// Composes onto the transform passed in and does not reset it, so the caller decides the starting
// value. Transforms apply to points from right to left, as Compose puts each new one innermost.
// Those read before a faulty one remain composed in when the answer is false. Blank text is also
// false.
bool ParseTransformList(const char* text, AffineTransform& transform)
{
    if (text == nullptr)
        return false;
    const char* p = SkipWhiteSpace(text);
    if (*p == 0)
        return false;
    for (;;)
    {
        p = ReadTransform(p, transform);
        if (p == nullptr)
            return false;
        p = SkipWhiteSpace(p);
        if (*p == ',')
            p = SkipWhiteSpace(p + 1);
        if (*p == 0)
            return true;
    }
}

// Appends to points without clearing it. Reading stops at the first thing that is no number and
// keeps the pairs completed so far: "0,0 10,5 7" adds two points.
void ParsePointList(const char* text, std::vector<_Vector2<float>>& points)
{
    if (text == nullptr)
        return;
    const char* p = SkipWhiteSpace(text);
    for (;;)
    {
        double xy[2];
        for (unsigned i = 0; i < 2; ++i)
        {
            p = ScanNumberAfterSpace(p, xy[i]);
            if (p == nullptr)
                return; // an incomplete pair is dropped
            p = SkipWhiteSpace(p);
            if (*p == ',')
                p = SkipWhiteSpace(p + 1);
        }
        points.push_back(_Vector2<float>(ToFloat(xy[0]), ToFloat(xy[1])));
        if (*p == 0)
            return;
    }
}

// Each pass of the loop starts with a command and its first number already read, and the cases
// fetch the remaining numbers themselves. A command letter stays in force until the next, so "L 1
// 1 2 2" draws two lines. Null or empty text makes no calls on the acceptor.
void ParsePathData(const char* text, VectorImageDOM::IPathAcceptor& acceptor)
{
    SVGPathTokenizer tokenizer;
    tokenizer.set_path_str(text);
    if (!tokenizer.next())
        return;

    // Kept in double: relative steps add up without overflowing before each point is narrowed.
    double currentX = 0.0;
    double currentY = 0.0;
    auto point = [](double x, double y) { return _Vector2<float>(ToFloat(x), ToFloat(y)); };
    do
    {
        const char command = tokenizer.last_command();
        const bool relative = command >= 'a' && command <= 'z';
        // The base is fixed before the current point moves, so all points of a relative curve are
        // measured from its start. For "m 10 10 l 5 0" the line ends at (15, 10).
        const double baseX = relative ? currentX : 0.0;
        const double baseY = relative ? currentY : 0.0;
        const double first = tokenizer.last_number();
        switch (command)
        {
        case 'M':
        case 'm':
        case 'L':
        case 'l':
        {
            const double y = tokenizer.next(command);
            currentX = baseX + first;
            currentY = baseY + y;
            if (command == 'M' || command == 'm')
                acceptor.MoveTo(point(currentX, currentY));
            else
                acceptor.LineTo(point(currentX, currentY));
            break;
        }
        case 'H':
        case 'h':
            currentX = baseX + first;
            acceptor.LineTo(point(currentX, currentY));
            break;
        case 'V':
        case 'v':
            currentY = baseY + first;
            acceptor.LineTo(point(currentX, currentY));
            break;
        case 'C':
        case 'c':
        {
            // Each number is fetched in its own statement because the order in which call
            // arguments are evaluated is not specified, and every fetch moves the tokenizer on.
            const double y1 = tokenizer.next(command);
            const double x2 = tokenizer.next(command);
            const double y2 = tokenizer.next(command);
            const double x = tokenizer.next(command);
            const double y = tokenizer.next(command);
            currentX = baseX + x;
            currentY = baseY + y;
            acceptor.BezierCurveTo(point(baseX + first, baseY + y1), point(baseX + x2, baseY + y2),
                                   point(currentX, currentY));
            break;
        }
        case 'Q':
        case 'q':
        {
            const double y1 = tokenizer.next(command);
            const double x = tokenizer.next(command);
            const double y = tokenizer.next(command);
            currentX = baseX + x;
            currentY = baseY + y;
            // The two-point overload, with a single control point; the cubic case above passes two
            // control points.
            acceptor.BezierCurveTo(point(baseX + first, baseY + y1), point(currentX, currentY));
            break;
        }
        case 'A':
        case 'a':
        {
            const double ry = tokenizer.next(command);
            const double rotation = tokenizer.next(command);
            const double largeArc = tokenizer.next(command);
            const double sweep = tokenizer.next(command);
            const double x = tokenizer.next(command);
            const double y = tokenizer.next(command);
            currentX = baseX + x;
            currentY = baseY + y;
            // The radii are lengths, so they are passed without the base even for 'a'. The
            // rotation is turned from degrees into radians, and a flag counts as set when it is
            // anything but 0.
            acceptor.EllipseTo(point(first, ry), ToFloat(rotation * 3.1415927 / 180.0), largeArc != 0.0,
                               sweep != 0.0, point(currentX, currentY));
            break;
        }
        case 'Z':
        case 'z':
            acceptor.ClosePath();
            break;
        default:
            // Smooth curves and the rest are not drawn; their numbers pass one by one.
            break;
        }
    } while (tokenizer.next());
}

// The answer tells whether the name is known, not whether the value was accepted: "fill-rule" with
// an unreadable value still gives true and leaves the state alone. A null value counts as known,
// and the handler is not called.
bool ApplyPresentationAttribute(const char* name, const char* value, SVGOptionalState& state)
{
    const CSSAttributeMapping* row = FindCSSAttributeMapping(name);
    if (row == nullptr)
        return false;
    if (value != nullptr)
        row->m_handler(value, state);
    return true;
}

// Keeps a pointer into text, which must outlive the reader. Null is read as an empty string, so
// Next can dereference the position without a test.
StyleDeclarationReader::StyleDeclarationReader(const char* text) : m_position(text != nullptr ? text : "")
{
    m_name[0] = 0;
    m_value[0] = 0;
}

// Moves to the next usable declaration and copies it into m_name and m_value, which the following
// call overwrites. From "fill: red ; stroke:blue" it yields "fill" with "red", then "stroke" with
// "blue".
bool StyleDeclarationReader::Next()
{
    while (*m_position != 0)
    {
        const char* p = SkipWhiteSpace(m_position);
        const char* name = p;
        while (IsNameChar(*p))
            ++p;
        const std::size_t nameLength = std::size_t(p - name);
        p = SkipWhiteSpace(p);
        const bool hasColon = *p == ':';
        const char* value = hasColon ? SkipWhiteSpace(p + 1) : p;
        const char* valueEnd = std::strchr(value, ';');
        if (valueEnd == nullptr)
            valueEnd = value + std::strlen(value);
        // The position moves past this declaration before it is judged, so the continue below
        // cannot meet the same text again.
        m_position = *valueEnd == ';' ? valueEnd + 1 : valueEnd;

        // Trailing blanks would otherwise become part of keywords ("red ") and miss them.
        const char* trimmed = valueEnd;
        while (trimmed > value && IsWhiteSpace(trimmed[-1]))
            --trimmed;
        const std::size_t valueLength = std::size_t(trimmed - value);
        // Declarations without a colon or too long for the buffers are skipped whole, not cut
        // short, since a shortened name or value could mean something else.
        if (!hasColon || nameLength > c_maxNameLength || valueLength > c_maxValueLength)
            continue;
        std::memcpy(m_name, name, nameLength);
        m_name[nameLength] = 0;
        std::memcpy(m_value, value, valueLength);
        m_value[valueLength] = 0;
        return true;
    }
    return false;
}

// Declarations are applied in the order written, so a later one for the same property is stored
// over an earlier one.
void ApplyStyleAttribute(const char* text, SVGOptionalState& state)
{
    StyleDeclarationReader reader(text);
    while (reader.Next())
        ApplyPresentationAttribute(reader.GetName(), reader.GetValue(), state);
}

// ---- path tokenizer --------------------------------------------------------------------------

const char SVGPathTokenizer::s_commands[] = "+-MmZzLlHhVvCcSsQqTtAaFfPp";
// The signs are listed with the commands and not here, so a sign ends the number before it: "10-5"
// is read as 10 and -5.
const char SVGPathTokenizer::s_numeric[] = ".Ee0123456789";
const char SVGPathTokenizer::s_separators[] = " ,\t\n\r";

SVGPathTokenizer::SVGPathTokenizer()
{
    init_char_mask(m_commandMask, s_commands);
    init_char_mask(m_numericMask, s_numeric);
    init_char_mask(m_separatorMask, s_separators);
}

// One bit for each of the 256 byte values: 'M' is 77, so it sets bit 5 of byte 9. The cast to
// unsigned keeps bytes above 127 from giving a negative index. The terminator is not added to a
// mask.
void SVGPathTokenizer::init_char_mask(CharMask& mask, const char* chars)
{
    std::memset(mask.m_bits, 0, sizeof(mask.m_bits));
    for (; *chars != 0; ++chars)
    {
        const unsigned char u = static_cast<unsigned char>(*chars);
        mask.m_bits[u >> 3] = uint8_t(mask.m_bits[u >> 3] | (1u << (u & 7)));
    }
}

// Stores the pointer, not a copy, so the text must stay alive while tokens are read. Clearing the
// command means that numbers before the first letter belong to command 0, which ParsePathData does
// not draw.
void SVGPathTokenizer::set_path_str(const char* text)
{
    m_path = text;
    m_lastCommand = 0;
    m_lastNumber = 0.0;
}

// Moves to the next number, taking a command letter before it if there is one. Without a letter
// the previous command stays, which is how repeated operands work. False means the end of the text
// or a character that cannot occur in a path.
bool SVGPathTokenizer::next()
{
    if (m_path == nullptr)
        return false;
    while (*m_path != 0 && !m_commandMask.Contains(*m_path) && !m_numericMask.Contains(*m_path))
    {
        if (!m_separatorMask.Contains(*m_path))
            return false; // a character with no place in path data ends the path
        ++m_path;
    }
    if (*m_path == 0)
        return false;

    const char c = *m_path;
    if (m_commandMask.Contains(c) && c != '+' && c != '-')
    {
        m_lastCommand = c;
        ++m_path;
        while (m_separatorMask.Contains(*m_path))
            ++m_path;
        // A letter at the very end still counts as a token, with 0 as its number; otherwise a
        // closing "Z" would never reach the acceptor.
        if (*m_path == 0)
        {
            m_lastNumber = 0.0;
            return true;
        }
    }
    // When another letter follows directly, as in "ZM", nothing is consumed here and the number is
    // 0. In the other cases at least one character is taken, so repeated calls come to an end.
    parse_number();
    return true;
}

// Fetches a further operand of command. It reads as 0 when the path has ended or when the token
// found belongs to a different command.
double SVGPathTokenizer::next(char command)
{
    if (!next())
        return 0.0;
    return m_lastCommand == command ? m_lastNumber : 0.0;
}

// Copies the characters of one number into a terminated buffer and lets ScanNumber convert them.
// Text that forms no number, such as a lone "-", is consumed and counts as 0.
void SVGPathTokenizer::parse_number()
{
    constexpr std::size_t c_maxLength = 255;
    char buffer[c_maxLength + 1];
    std::size_t length = 0;
    while (length < c_maxLength && (*m_path == '+' || *m_path == '-'))
        buffer[length++] = *m_path++;
    while (length < c_maxLength && m_numericMask.Contains(*m_path))
    {
        const char c = *m_path++;
        buffer[length++] = c;
        // The sign of an exponent belongs to its number: "1e-5" is one value, not 1 and -5.
        if ((c == 'e' || c == 'E') && (*m_path == '+' || *m_path == '-') && length < c_maxLength)
        {
            buffer[length++] = *m_path++;
            while (length < c_maxLength && IsDigit(*m_path))
                buffer[length++] = *m_path++;
            break;
        }
    }
    buffer[length] = 0;
    double value = 0.0;
    if (ScanNumber(buffer, value) == nullptr)
        value = 0.0;
    m_lastNumber = value;
}
} // namespace SVGParser
} // namespace Plinth
