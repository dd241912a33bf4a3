#pragma once

#include "engine/ui/core/ui_animation_lerp_kind.h"

namespace Plinth
{
namespace UIAnimationLerp
{
// The eased factor for progress x. Kinds outside 0 to 38 (Invalid included) give x itself; x is
// not clamped, so overshooting curves and inputs outside 0 to 1 pass through the formulas.
float LerpFactor(UIAnimationLerp kind, float x);

float LerpFunctionLinear(float x);
float LerpFunctionSin(float x);
float LerpFunctionSCurve(float x);
float LerpFunctionSnap(float x);
float LerpFunctionEaseOutEaseIn(float x);
float LerpFunctionEaseOutHardIn(float x);
float LerpFunctionEaseOutLinearIn(float x);
float LerpFunctionHardOutEaseIn(float x);
float LerpFunctionLienarOutEaseIn(float x);
float LerpFunctionEaseInSine(float x);
float LerpFunctionEaseInCubic(float x);
float LerpFunctionEaseInQuint(float x);
float LerpFunctionEaseInCirc(float x);
float LerpFunctionEaseInBack(float x);
float LerpFunctionEaseInQuad(float x);
float LerpFunctionEaseInQuart(float x);
float LerpFunctionEaseInExpo(float x);
float LerpFunctionEaseInElastic(float x);
float LerpFunctionEaseInBounce(float x);
float LerpFunctionEaseOutSine(float x);
float LerpFunctionEaseOutCubic(float x);
float LerpFunctionEaseOutQuint(float x);
float LerpFunctionEaseOutCirc(float x);
float LerpFunctionEaseOutBack(float x);
float LerpFunctionEaseOutQuad(float x);
float LerpFunctionEaseOutQuart(float x);
float LerpFunctionEaseOutExpo(float x);
float LerpFunctionEaseOutElastic(float x);
float LerpFunctionEaseOutBounce(float x);
float LerpFunctionEaseInOutSine(float x);
float LerpFunctionEaseInOutCubic(float x);
float LerpFunctionEaseInOutQuint(float x);
float LerpFunctionEaseInOutCirc(float x);
float LerpFunctionEaseInOutBack(float x);
float LerpFunctionEaseInOutQuad(float x);
float LerpFunctionEaseInOutQuart(float x);
float LerpFunctionEaseInOutExpo(float x);
float LerpFunctionEaseInOutElastic(float x);
float LerpFunctionEaseInOutBounce(float x);

// The classic four-argument forms: t elapsed, b start, c change, d duration.
namespace Elastic
{
float easeIn(float t, float b, float c, float d);
float easeOut(float t, float b, float c, float d);
float easeInOut(float t, float b, float c, float d);
} // namespace Elastic
namespace Bounce
{
float easeOut(float t, float b, float c, float d);
float easeInOut(float t, float b, float c, float d);
} // namespace Bounce
namespace Circ
{
float easeInOut(float t, float b, float c, float d);
}
namespace Expo
{
float easeInOut(float t, float b, float c, float d);
}
} // namespace UIAnimationLerp
} // namespace Plinth
