#pragma once

// The value syntax of the SVG subset the vector image parser reads: presentation attributes, style
// declarations, paints, colours, numbers, transform lists, view boxes, point lists and path data.
// Every reader is forgiving: what it cannot read leaves its target as it was and reports nothing.
//
// Numbers read here are always finite 32-bit floats: "nan" and "inf" read as no number, and values
// beyond the float range are held at its limits, so nothing downstream converts an unrepresentable
// double or carries a NaN from a file into its geometry.

#include "engine/core/colour.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/core/web_colour.h"
#include "engine/resources/vector_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plinth
{
using SVGOptionalState = VectorImageDOM::OptionalDrawState;

// One row of the presentation attribute table. The handler sets one field of the element's state
// (and its flag) and reports whether it took the value; rows whose attributes this renderer ignores
// still count as presentation attributes.
struct CSSAttributeMapping
{
    const char* m_name;
    bool (*m_handler)(const char* value, SVGOptionalState& state);
};

// The row of the presentation attribute named exactly so (case-sensitive), or null.
const CSSAttributeMapping* FindCSSAttributeMapping(const char* name);

// The web colour the keyword names, without regard to case and with "grey" read as "gray";
// Invalid when the whole text names none.
WebColour::Type FindColourName(const char* name);

// Four numbers: min-x, min-y, width and height, separated by white space and at most one comma.
// The rectangle becomes (min-x, min-y, min-x + width, min-y + height). False, and the rectangle
// untouched, unless all four are read.
bool ParseViewBoxAttribute(const char* text, PlinthRectangleT<float>& rectangle);

namespace SVGParser
{
// Tab, line feed, carriage return and space.
bool IsWhiteSpace(char c);
const char* SkipWhiteSpace(const char* text);

// A finite double as the nearest 32-bit float, held within the float range.
float ToFloat(double value);

// A decimal number after leading white space, with an optional per-cent sign (white space allowed
// before it) dividing it by 100; trailing text is ignored, so "2px" reads as 2. False when the text
// does not begin with a number.
bool ParseNumber(const char* text, float& value);

// A colour: "#rgb", "#rrggbb", "rgb(r, g, b)" (numbers or per-cents) or a keyword. Every form that
// reads sets the alpha to 255; a form that fails leaves the colour unchanged and answers false.
bool ParseColour(const char* text, Colour& colour);

// A fill or stroke paint: "none", "url(#id)" or a colour. The mode is replaced whole (an unreadable
// colour gives opaque black); only a "url(" without its "#" is refused, leaving the mode unchanged.
bool ParsePaint(const char* text, VectorImageDOM::ColouringMode& mode);

// A transform list composed into the transform so that each listed transform applies to points
// before those already in it. False when the list is empty or any part of it does not read; what
// was composed before the failure stays in the transform.
bool ParseTransformList(const char* text, VectorImageDOM::AffineTransform& transform);

// Pairs of numbers appended as points until the text ends or a number does not read; an incomplete
// last pair is dropped.
void ParsePointList(const char* text, std::vector<_Vector2<float>>& points);

// Path data as absolute path operations into the acceptor. Reading stops at the first character
// that belongs to no command, number or separator; the operations before it remain.
void ParsePathData(const char* text, VectorImageDOM::IPathAcceptor& acceptor);

// Hands one presentation attribute to its handler. False when the name is not a presentation
// attribute (the caller may then read it as something else).
bool ApplyPresentationAttribute(const char* name, const char* value, SVGOptionalState& state);

// Walks the declarations of a style attribute: name, ':' and a value up to the next ';'. Trailing
// white space is not part of a value, so "fill: red ;" means red. Declarations with names over 31
// characters, values over 255 or no ':' are passed over.
class StyleDeclarationReader
{
public:
    explicit StyleDeclarationReader(const char* text);

    // Moves to the next kept declaration; false at the end of the text.
    bool Next();
    const char* GetName() const { return m_name; }
    const char* GetValue() const { return m_value; }

    static constexpr std::size_t c_maxNameLength = 31;
    static constexpr std::size_t c_maxValueLength = 255;

private:
    const char* m_position;
    char m_name[c_maxNameLength + 1];
    char m_value[c_maxValueLength + 1];
};

// Hands every declaration of a style attribute to the presentation attribute table.
void ApplyStyleAttribute(const char* text, SVGOptionalState& state);

// Splits path data into commands and numbers. A number is an optional run of signs followed by
// digits, points and exponent letters; a sign directly after an exponent letter belongs to the
// number, so "1e-5" is one number while "1-5" is two.
class SVGPathTokenizer
{
public:
    SVGPathTokenizer();

    void set_path_str(const char* text);

    // Reads one token: a command letter (with the number that follows it, when there is one) or a
    // number for the last command. False at the end of the text or at a character that has no
    // place in path data.
    bool next();
    // Reads one token and answers its number when the last command is still the given one, else 0.
    double next(char command);
    // Reads a number at the position into the last number; without one the last number becomes 0
    // and the position stays.
    void parse_number();

    char last_command() const { return m_lastCommand; }
    double last_number() const { return m_lastNumber; }

private:
    struct CharMask
    {
        uint8_t m_bits[256 / 8];
        bool Contains(char c) const
        {
            const unsigned char u = static_cast<unsigned char>(c);
            return (m_bits[u >> 3] & (1u << (u & 7))) != 0;
        }
    };

    static void init_char_mask(CharMask& mask, const char* chars);

    static const char s_commands[];
    static const char s_numeric[];
    static const char s_separators[];

    CharMask m_commandMask;
    CharMask m_numericMask;
    CharMask m_separatorMask;
    const char* m_path = nullptr;
    char m_lastCommand = 0;
    double m_lastNumber = 0.0;
};
} // namespace SVGParser
} // namespace Plinth
