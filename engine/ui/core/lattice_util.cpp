/*
 * Does the interface's float, text and tween work, with guards for NaN, zero periods and values
 * too large for an integer. The equality tests rest on Within, and the vector, rotation, colour
 * and whole-number tweens all end in the scalar TweenWithDT, so a change to either reaches every
 * form. Only GetOrCreateAnimation reaches beyond its arguments: it reads the loading hooks and the
 * current manager and may alter the component.
 */
#include "engine/ui/core/lattice_util.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/user_interface_manager.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Plinth
{
const ComponentRotation ComponentRotation::Zero{};

namespace
{
constexpr unsigned int c_maxTweenSteps = 1000000;

// The bound is strict: values exactly e apart differ, and with e at 0 even equal values fail. NaN
// is near nothing.
bool Within(float d, float e)
{
    return !std::isnan(d) && std::fabs(d) < e;
}

// Halves away from zero, and out-of-range values held at the integer's limits instead of the
// undefined conversion.
int RoundToInt(float x)
{
    if (std::isnan(x))
        return 0;
    const double r = x >= 0 ? std::trunc(static_cast<double>(x) + 0.5) : std::trunc(static_cast<double>(x) - 0.5);
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

unsigned int RoundToUnsigned(float x)
{
    if (std::isnan(x) || x <= 0)
        return 0;
    const double r = std::trunc(static_cast<double>(x) + 0.5);
    if (r >= static_cast<double>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned int>(r);
}
} // namespace

// The band's ends belong to the signs: with e at 0.1, 0.1 gives 1 and 0.05 gives 0. NaN gives 0,
// so CompareFloats reports it as equal where FloatsEqual does not.
int LatticeUtil::FloatSign(float a, float e)
{
    if (a >= e)
        return 1;
    if (a <= -e)
        return -1;
    return 0;
}

int LatticeUtil::CompareFloats(float a, float b, float e)
{
    return FloatSign(a - b, e);
}

bool LatticeUtil::FloatsEqual(float a, float b, float e)
{
    return Within(a - b, e);
}

bool LatticeUtil::FloatZero(float a, float e)
{
    return Within(a, e);
}

bool LatticeUtil::Vector2Equal(const _Vector2<float>& u, const _Vector2<float>& v, float e)
{
    return Within(u.x - v.x, e) && Within(u.y - v.y, e);
}

bool LatticeUtil::Vector3Equal(const _Vector3<float>& u, const _Vector3<float>& v, float e)
{
    return Within(u.x - v.x, e) && Within(u.y - v.y, e) && Within(u.z - v.z, e);
}

// All three pairs are tested because nearness does not carry over: with e at 0.1, the values 1,
// 1.06 and 1.12 pass next to each other, yet the ends are 0.12 apart and fail.
bool LatticeUtil::Vector3Uniform(const _Vector3<float>& v, float e)
{
    return Within(v.x - v.y, e) && Within(v.y - v.z, e) && Within(v.z - v.x, e);
}

float LatticeUtil::Clamp(float x, float min, float max)
{
    if (x <= min)
        return min;
    if (x >= max)
        return max;
    return x;
}

_Vector2<float> LatticeUtil::Clamp(const _Vector2<float>& x, const _Vector2<float>& min, const _Vector2<float>& max)
{
    return _Vector2<float>(Clamp(x.x, min.x, max.x), Clamp(x.y, min.y, max.y));
}

float LatticeUtil::Min(float a, float b, float c, float d)
{
    float m = a;
    if (b < m)
        m = b;
    if (c < m)
        m = c;
    if (d < m)
        m = d;
    return m;
}

float LatticeUtil::Max(float a, float b, float c, float d)
{
    float m = a;
    if (b > m)
        m = b;
    if (c > m)
        m = c;
    if (d > m)
        m = d;
    return m;
}

float LatticeUtil::Wrap(float a, float b)
{
    // As the integer form does: no period leaves the value where it is.
    if (b == 0)
        return a;
    // Flooring folds a negative value up into a positive period: -1 over 5 gives q = -0.2, less -1
    // is 0.8, times 5 is 4. The integer form keeps the sign instead, so -1 stays -1.
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

int LatticeUtil::Wrap(int a, int b)
{
    if (b == 0)
        return a;
    // INT_MIN % -1 traps on this machine; its remainder is 0.
    if (b == -1)
        return 0;
    return a % b;
}

float LatticeUtil::Roundf(float x)
{
    return x >= 0 ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
}

unsigned int LatticeUtil::SecondsToMillis(float seconds)
{
    return RoundToUnsigned(seconds * 1000.0f);
}

unsigned int LatticeUtil::NextPow2(unsigned int n)
{
    if (n == 0)
        return 0;
    // Above 2^31 the next power of two does not fit.
    if (n > 0x80000000u)
        return 0;
    // The guard above is needed here: past 2^31 the shift would turn p into 0 and the loop would
    // never end. For 5, p runs 1, 2, 4, 8.
    unsigned int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

Colour LatticeUtil::MultiplyColourLightnessAlpha(Colour colour, float lightness, float alpha)
{
    const uint32_t c = colour.PlatformColour();
    // Rounds to nearest and holds the result in a byte. The negated test also catches NaN, which
    // would otherwise reach the cast.
    auto scale = [](uint32_t channel, float f) -> uint32_t {
        const float v = static_cast<float>(channel) * f + 0.5f;
        if (!(v > 0))
            return 0;
        return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
    };
    const uint32_t a = scale((c >> 24) & 0xFF, alpha);
    const uint32_t r = scale((c >> 16) & 0xFF, lightness);
    const uint32_t g = scale((c >> 8) & 0xFF, lightness);
    const uint32_t b = scale(c & 0xFF, lightness);
    return Colour((a << 24) | (r << 16) | (g << 8) | b);
}

// A null string sorts before any other, the empty one included, and two nulls are equal. The
// result is exactly -1, 0 or 1.
int LatticeUtil::StringCompare(const char* a, const char* b)
{
    if (a == b)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    for (;; ++a, ++b)
    {
        const signed char ca = static_cast<signed char>(*a);
        const signed char cb = static_cast<signed char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int LatticeUtil::StringCompare(const AsciiString& a, const AsciiString& b)
{
    return StringCompare(a._GetPtr(), b._GetPtr());
}

// The caller owns the copy and frees it with delete[]. A length of 0 gives null, not an empty
// block.
unsigned char* LatticeUtil::CloneData(const void* data, unsigned int length)
{
    if (length == 0)
        return nullptr;
    unsigned char* copy = new unsigned char[length];
    std::memcpy(copy, data, length);
    return copy;
}

AsciiString LatticeUtil::GetPathSubString(const AsciiString& path, unsigned int position)
{
    const unsigned int length = path.GetLength();
    const char* text = path._GetPtr();
    // Only dots are skipped, not the other separators that IsComponentPathSeparator accepts.
    while (position < length && text[position] == '.')
        ++position;
    if (position >= length)
        return AsciiString();
    return AsciiString(text + position, length - position);
}

void LatticeUtil::CreatePackedFloatStr(char* buffer, unsigned int size, float value, unsigned int decimals)
{
    if (buffer == nullptr || size == 0)
        return;
    char format[32];
    std::snprintf(format, sizeof(format), "%%.%uf", decimals);
    std::snprintf(buffer, size, format, static_cast<double>(value));
    TrimTrailingZeroes(buffer, size);
}

void LatticeUtil::TrimTrailingZeroes(char* text, unsigned int size)
{
    const char* point = static_cast<const char*>(std::memchr(text, '.', std::strlen(text)));
    if (point == nullptr || size == 0)
        return;
    char* end = text + std::strlen(text);
    while (end > point)
    {
        --end;
        if (*end != '0' && *end != '.')
            break;
        *end = 0;
    }
}

// The rate is the share of the remaining gap closed in one frame, so longer steps are replayed
// frame by frame. From 0 to 10 at 0.5, two frames go to 5, then 7.5. A step of 0, below 0 or NaN
// returns the current value.
float LatticeUtil::TweenWithDT(float current, float target, float rate, float dt)
{
    const float f = c_tweenFrameStep;
    // A step this close to one frame counts as exactly one, so timer jitter does not add a sliver
    // of a second step.
    if (std::fabs(dt - f) < 1e-4f)
        return current + (target - current) * rate;
    // A rate above 1 can swing between two values for ever; a million steps is over four hours.
    for (unsigned int steps = 0; dt > 0 && steps < c_maxTweenSteps; ++steps)
    {
        // The last part of a frame is scaled in proportion: half a frame covers half of the full
        // step, 2.5 instead of 5.
        if (dt < f)
            return current + (target - current) * rate * (dt / f);
        const float next = current + (target - current) * rate;
        // Once a whole step leaves the value where it is, every further step does too; without
        // this an infinite step would never end.
        if (next == current || std::isnan(next))
            return next;
        current = next;
        dt -= f;
    }
    return current;
}

// The step is computed in float and rounded, so a move of less than half leaves the value where it
// is.
int LatticeUtil::TweenWithDT(int current, int target, float rate, float dt)
{
    return RoundToInt(TweenWithDT(static_cast<float>(current), static_cast<float>(target), rate, dt));
}

unsigned int LatticeUtil::TweenWithDT(unsigned int current, unsigned int target, float rate, float dt)
{
    return RoundToUnsigned(TweenWithDT(static_cast<float>(current), static_cast<float>(target), rate, dt));
}

Colour LatticeUtil::TweenWithDT(Colour current, Colour target, float rate, float dt)
{
    const uint32_t c = current.PlatformColour();
    const uint32_t t = target.PlatformColour();
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Each byte is tweened on its own, since arithmetic on the packed value would carry
        // between channels.
        const int channel = TweenWithDT(static_cast<int>((c >> shift) & 0xFF), static_cast<int>((t >> shift) & 0xFF),
                                        rate, dt);
        out |= (static_cast<uint32_t>(channel) & 0xFFu) << shift;
    }
    return Colour(out);
}

_Vector2<float> LatticeUtil::TweenWithDT(const _Vector2<float>& current, const _Vector2<float>& target, float rate,
                                         float dt)
{
    return _Vector2<float>(TweenWithDT(current.x, target.x, rate, dt), TweenWithDT(current.y, target.y, rate, dt));
}

_Vector3<float> LatticeUtil::TweenWithDT(const _Vector3<float>& current, const _Vector3<float>& target, float rate,
                                         float dt)
{
    return _Vector3<float>(TweenWithDT(current.x, target.x, rate, dt), TweenWithDT(current.y, target.y, rate, dt),
                           TweenWithDT(current.z, target.z, rate, dt));
}

_Vector4<float> LatticeUtil::TweenWithDT(const _Vector4<float>& current, const _Vector4<float>& target, float rate,
                                         float dt)
{
    return _Vector4<float>(TweenWithDT(current.x, target.x, rate, dt), TweenWithDT(current.y, target.y, rate, dt),
                           TweenWithDT(current.z, target.z, rate, dt), TweenWithDT(current.w, target.w, rate, dt));
}

// The axes are tweened as plain numbers; no shorter way round is looked for.
ComponentRotation LatticeUtil::TweenWithDT(const ComponentRotation& current, const ComponentRotation& target,
                                           float rate, float dt)
{
    return ComponentRotation(TweenWithDT(current.x, target.x, rate, dt), TweenWithDT(current.y, target.y, rate, dt),
                             TweenWithDT(current.z, target.z, rate, dt));
}

// Replays whole frame steps and adds up their time. It returns -1 for a negative tolerance or a
// rate too small to progress; the arrival test comes before the rate test, so a value already in
// place gives 0 at any rate.
float LatticeUtil::CalculateTimeToTweenTarget(float current, float target, float rate, float tolerance)
{
    if (tolerance < 0)
        return -1;
    if (Within(current - target, tolerance))
        return 0;
    if (rate < 1e-4f)
        return -1;
    float time = 0;
    // The cap bounds slow or diverging rates. When it runs out, the time of 1024 frames, about 17
    // seconds, is returned and not -1.
    for (int step = 0; step < 1024; ++step)
    {
        current = target * rate + (1 - rate) * current;
        time += c_tweenFrameStep;
        if (Within(current - target, tolerance))
            break;
    }
    return time;
}
void LatticeUtil::InitVertBatchVertex(VertBatchVertex& vertex, const _Vector3<float>& position,
                                      const _Vector2<float>& texture, float n0, float n1, float n2, float r, float g,
                                      float b, float a)
{
    vertex.x = position.x;
    vertex.y = position.y;
    vertex.z = position.z;
    vertex.u = texture.x;
    vertex.v = texture.y;
    vertex.r = r;
    vertex.g = g;
    vertex.b = b;
    vertex.a = a;
    vertex.nx = n0;
    vertex.ny = n1;
    vertex.nz = n2;
}

UIAnimation* LatticeUtil::GetOrCreateAnimation(Component& component, const AsciiString& name)
{
    if (!component.ContainsAnimation(name))
    {
        component.AddAnimation(Component::AnimationName(name._GetPtr()), 0, AsciiString(""));
        const auto addToData = GetUILoadingHooks().AddDefinitionAnimation;
        if (component.GetLoadedData() != nullptr && addToData != nullptr)
        {
            const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
            // Without a manager the name falls back to ~base, the default primary SKU of a project
            // configuration.
            const AsciiString sku =
                manager != nullptr ? manager->GetConfiguration().m_primarySkuName : AsciiString("~base");
            addToData(*component.GetLoadedData(), name, sku);
        }
    }
    return component.GetAnimation(name);
}
} // namespace Plinth
