#pragma once

#include "engine/core/vector.h"
#include "engine/core/web_colour.h"

#include <cstdint>

// A 32-bit colour 0xAARRGGBB. On this little-endian machine it lies in memory as the bytes blue, green,
// red, alpha, which vertex streams rely on.
class Colour
{
public:
    constexpr Colour() : m_colour(0) {}
    constexpr Colour(uint32_t argb) : m_colour(argb) {}
    Colour(Plinth::WebColour::Type type);

    uint32_t PlatformColour() const { return m_colour; }

    // Runs from other at t = 0 to this colour at t = 1 (per channel other - (other - this) * t,
    // truncated). Animations from a start to an end colour therefore pass the end as this, the start as
    // other and 1 - progress as t.
    Colour Lerp(const Colour& other, float t) const;
    static Colour Lerp(Colour a, Colour b, float t);

    // Red, green and blue at three quarters, rounded; alpha kept.
    Colour GetDarker() const;
    // (red, green, blue, alpha), each 0 to 255.
    _Vector4<float> AsVector4() const;

    static const Colour Black;
    static const Colour White;
    static const Colour Red;
    static const Colour Green;
    static const Colour Blue;
    static const Colour Yellow;
    static const Colour Magenta;
    static const Colour Cyan;

private:
    uint32_t m_colour;
};

static_assert(sizeof(Colour) == 4, "colours are packed 32-bit values");
