#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/vector.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/ui/core/component_rotation.h"
#include "engine/ui/core/id_string.h"

namespace Plinth
{
class Component;
class UIAnimation;

// Small shared helpers of the user interface: tolerant float tests, clamping and wrapping, tweening
// that does not depend on the frame rate, compact float text and component-path helpers.
class LatticeUtil
{
public:
    // One logic frame at 60 Hz, the unit of a tween's rate.
    static constexpr float c_tweenFrameStep = 1.0f / 60.0f;

    static int FloatSign(float a, float e);
    static int CompareFloats(float a, float b, float e);
    static bool FloatsEqual(float a, float b, float e);
    static bool FloatZero(float a, float e);
    static bool Vector2Equal(const _Vector2<float>& u, const _Vector2<float>& v, float e);
    static bool Vector3Equal(const _Vector3<float>& u, const _Vector3<float>& v, float e);
    static bool Vector3Uniform(const _Vector3<float>& v, float e);

    static float Clamp(float x, float min, float max);
    static _Vector2<float> Clamp(const _Vector2<float>& x, const _Vector2<float>& min, const _Vector2<float>& max);
    static float Min(float a, float b, float c, float d);
    static float Max(float a, float b, float c, float d);
    static float Wrap(float a, float b);
    static int Wrap(int a, int b);
    static float Roundf(float x);
    static float RoundToNearestPixel(float x) { return Roundf(x); }
    static unsigned int SecondsToMillis(float seconds);
    static float MillisToSeconds(unsigned int millis) { return static_cast<float>(millis) * 0.001f; }
    static unsigned int NextPow2(unsigned int n);
    static Colour MultiplyColourLightnessAlpha(Colour colour, float lightness, float alpha);

    static int StringCompare(const char* a, const char* b);
    static int StringCompare(const AsciiString& a, const AsciiString& b);
    static unsigned char* CloneData(const void* data, unsigned int length);
    // The three floats after the texture coordinates are the ones effects read per vertex; the
    // colour is on the batch's 0 to 255 scale.
    static void InitVertBatchVertex(VertBatchVertex& vertex, const _Vector3<float>& position,
                                    const _Vector2<float>& texture, float n0, float n1, float n2, float r, float g,
                                    float b, float a);

    static bool IsComponentPathSeparator(char c) { return c == '.' || c == ':' || c == '@' || c == '^'; }
    static AsciiString GetPathSubString(const AsciiString& path, unsigned int position);

    static void CreatePackedFloatStr(char* buffer, unsigned int size, float value, unsigned int decimals);
    static void TrimTrailingZeroes(char* text, unsigned int size);

    static float TweenWithDT(float current, float target, float rate, float dt);
    static int TweenWithDT(int current, int target, float rate, float dt);
    static unsigned int TweenWithDT(unsigned int current, unsigned int target, float rate, float dt);
    static Colour TweenWithDT(Colour current, Colour target, float rate, float dt);
    static _Vector2<float> TweenWithDT(const _Vector2<float>& current, const _Vector2<float>& target, float rate,
                                       float dt);
    static _Vector3<float> TweenWithDT(const _Vector3<float>& current, const _Vector3<float>& target, float rate,
                                       float dt);
    static _Vector4<float> TweenWithDT(const _Vector4<float>& current, const _Vector4<float>& target, float rate,
                                       float dt);
    static ComponentRotation TweenWithDT(const ComponentRotation& current, const ComponentRotation& target,
                                         float rate, float dt);
    static float CalculateTimeToTweenTarget(float current, float target, float rate, float tolerance);

    // The component's animation of that name, made empty when it has none; a component that keeps
    // its loaded data gets the name there too, for the project's primary SKU, so that it saves.
    static UIAnimation* GetOrCreateAnimation(Component& component, const AsciiString& name);

    static unsigned int GetMemoryFootprint(const Lattice::Internal::IDStringAbstract&) { return 8; }
    static unsigned int GetMemoryAllocationsSize(const Lattice::Internal::IDStringAbstract&) { return 0; }
};
} // namespace Plinth
