#pragma once

#include <cstdint>

namespace Plinth
{
namespace UILerp
{
// An easing curve kept as evenly spaced byte samples (entry i stands for x = i / (n - 1), its value
// over 255 for the factor there), read back with linear interpolation. Past the end it holds the
// last sample; before the start it extends the line through the first two.
class UILerpFunctionMemoryLookup
{
public:
    UILerpFunctionMemoryLookup() = default;
    virtual ~UILerpFunctionMemoryLookup();
    UILerpFunctionMemoryLookup(const UILerpFunctionMemoryLookup&) = delete;
    UILerpFunctionMemoryLookup& operator=(const UILerpFunctionMemoryLookup&) = delete;

    virtual float Lerp(float x) const;

protected:
    void SetSamples(const uint8_t* samples, uint16_t count);

private:
    uint8_t* m_samples = nullptr;
    uint16_t m_count = 0;
};

class LerpFunctionEaseOutEaseIn : public UILerpFunctionMemoryLookup
{
public:
    LerpFunctionEaseOutEaseIn();
};
class LerpFunctionEaseOutHardIn : public UILerpFunctionMemoryLookup
{
public:
    LerpFunctionEaseOutHardIn();
};
class LerpFunctionEaseOutLinearIn : public UILerpFunctionMemoryLookup
{
public:
    LerpFunctionEaseOutLinearIn();
};
class LerpFunctionHardOutEaseIn : public UILerpFunctionMemoryLookup
{
public:
    LerpFunctionHardOutEaseIn();
};
class LerpFunctionLinearOutEaseIn : public UILerpFunctionMemoryLookup
{
public:
    LerpFunctionLinearOutEaseIn();
};
} // namespace UILerp
} // namespace Plinth
