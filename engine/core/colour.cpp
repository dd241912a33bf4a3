/*
 * Implements the packed colour by working on one 8-bit channel at a time: a shift of 0, 8, 16 or
 * 24 picks blue, green, red or alpha, the arithmetic is done in float, and ToChannel brings the
 * result back to 0..255 before it is shifted into place.
 */
#include "engine/core/colour.h"

// Constant-initialised (constexpr constructor), so other files' static initialisers already see them.
const Colour Colour::Black(0xFF000000);
const Colour Colour::White(0xFFFFFFFF);
const Colour Colour::Red(0xFFFF0000);
const Colour Colour::Green(0xFF00FF00);
const Colour Colour::Blue(0xFF0000FF);
const Colour Colour::Yellow(0xFFFFFF00);
const Colour Colour::Magenta(0xFFFF00FF);
const Colour Colour::Cyan(0xFF00FFFF);

namespace
{

uint32_t Channel(uint32_t colour, int shift)
{
    return (colour >> shift) & 0xFF;
}

// Truncates toward zero like the plain conversion; values outside the channel range (t outside 0..1)
// and NaN are held to 0..255 so the conversion stays defined.
uint32_t ToChannel(float value)
{
    // The test is negated because comparisons with NaN are false, which sends NaN to 0 here.
    if (!(value > 0.0f))
    {
        return 0;
    }
    if (value >= 255.0f)
    {
        return 255;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

Colour::Colour(Plinth::WebColour::Type type) : m_colour(Plinth::WebColour::ToARGB(type)) {}

Colour Colour::Lerp(const Colour& other, float t) const
{
    return Lerp(*this, other, t);
}

Colour Colour::Lerp(Colour a, Colour b, float t)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // The second argument is the starting point, so t = 0 gives b.
        const float from = static_cast<float>(Channel(b.m_colour, shift));
        const float to = static_cast<float>(Channel(a.m_colour, shift));
        result |= ToChannel(from - (from - to) * t) << shift;
    }
    return Colour(result);
}

Colour Colour::GetDarker() const
{
    uint32_t result = m_colour & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
    {
        // Adding 0.5 turns ToChannel's truncation into rounding: 2 becomes 1.5 + 0.5 = 2. The loop
        // stops at 24, so alpha keeps its bits.
        result |= ToChannel(static_cast<float>(Channel(m_colour, shift)) * 0.75f + 0.5f) << shift;
    }
    return Colour(result);
}

_Vector4<float> Colour::AsVector4() const
{
    return _Vector4<float>(static_cast<float>(Channel(m_colour, 16)),
                           static_cast<float>(Channel(m_colour, 8)), static_cast<float>(Channel(m_colour, 0)),
                           static_cast<float>(Channel(m_colour, 24)));
}
