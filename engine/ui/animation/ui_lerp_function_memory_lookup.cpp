/*
 * Evaluates easing curves from tables of byte samples. Each derived class's constructor passes its
 * table to SetSamples, which copies it into a buffer the object owns, and Lerp then blends the two
 * samples around the requested point. An object that was given no samples returns its input
 * unchanged, which makes it a straight line.
 */
#include "engine/ui/animation/ui_lerp_function_memory_lookup.h"

#include <cstring>

namespace Plinth
{
namespace UILerp
{
namespace
{
// About 1/255, so a byte of 255 reads back as about 1.
constexpr float c_byteScale = 0.003921569f;
// Serves both as the size of the tables and as the count handed to SetSamples, which keeps the
// copy within the array. A table with fewer values would still compile, with zeros filling its
// tail.
constexpr uint16_t c_sampleCount = 100;

// Hand-shaped curves, 100 samples each, all running from 0 to 255.
const uint8_t c_easeOutEaseIn[c_sampleCount] = {
    0,   0,   0,   1,   2,   2,   3,   3,   4,   5,   6,   7,   7,   9,   10,  11,  12,  13,  15,  16,
    18,  19,  21,  23,  25,  27,  29,  31,  33,  35,  38,  40,  43,  45,  49,  52,  55,  59,  63,  67,
    71,  75,  80,  85,  90,  97,  103, 110, 118, 126, 135, 143, 150, 156, 162, 168, 173, 178, 183, 187,
    191, 195, 199, 202, 205, 208, 211, 214, 217, 219, 222, 224, 227, 229, 231, 233, 234, 235, 237, 239,
    241, 242, 242, 244, 245, 246, 247, 248, 248, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255, 255,
};
const uint8_t c_easeOutHardIn[c_sampleCount] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   1,   1,
    1,  1,  2,  2,  3,  3,  3,  3,  4,  5,  5,  6,   6,   7,   7,   8,   8,   9,   10,  10,
    11, 12, 13, 13, 14, 15, 16, 17, 18, 19, 20, 21,  22,  24,  25,  26,  28,  29,  30,  32,
    33, 36, 37, 39, 41, 43, 45, 46, 49, 51, 53, 56,  59,  61,  64,  67,  70,  73,  76,  80,
    83, 87, 91, 95, 100, 105, 109, 115, 121, 126, 133, 140, 147, 156, 166, 176, 189, 203, 223, 255,
};
const uint8_t c_easeOutLinearIn[c_sampleCount] = {
    0,   0,   0,   0,   0,   1,   1,   2,   2,   3,   3,   5,   5,   6,   7,   7,   8,   9,   10,  10,
    11,  12,  13,  13,  14,  16,  17,  19,  20,  21,  23,  25,  27,  28,  30,  33,  35,  37,  38,  41,
    43,  44,  47,  49,  52,  55,  58,  61,  63,  67,  71,  75,  78,  82,  86,  90,  93,  97,  101, 105,
    109, 113, 117, 121, 124, 128, 132, 135, 140, 143, 147, 151, 155, 158, 162, 166, 170, 174, 178, 181,
    185, 189, 193, 197, 201, 205, 208, 212, 216, 220, 223, 227, 231, 235, 239, 242, 246, 249, 252, 255,
};
const uint8_t c_hardOutEaseIn[c_sampleCount] = {
    0,   34,  54,  69,  81,  92,  101, 109, 116, 123, 130, 136, 142, 147, 152, 156, 161, 165, 169, 172,
    176, 179, 183, 186, 188, 191, 194, 197, 200, 202, 204, 207, 209, 211, 213, 215, 216, 219, 220, 222,
    224, 225, 227, 228, 230, 231, 232, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 244, 245,
    245, 246, 247, 248, 248, 249, 249, 249, 250, 250, 250, 251, 252, 252, 253, 253, 253, 253, 254, 254,
    254, 254, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
const uint8_t c_linearOutEaseIn[c_sampleCount] = {
    0,   4,   8,   12,  16,  20,  24,  27,  31,  35,  39,  43,  47,  50,  54,  58,  62,  66,  69,  73,
    77,  81,  85,  89,  93,  97,  101, 105, 108, 112, 116, 120, 123, 127, 131, 135, 139, 143, 146, 150,
    154, 158, 162, 166, 169, 173, 177, 181, 185, 189, 192, 194, 198, 200, 203, 205, 208, 210, 212, 214,
    216, 219, 221, 222, 224, 225, 228, 229, 231, 232, 233, 235, 236, 237, 238, 240, 241, 242, 243, 244,
    245, 246, 246, 247, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 253, 254, 254, 255, 255,
};
} // namespace

UILerpFunctionMemoryLookup::~UILerpFunctionMemoryLookup()
{
    // The buffer has one owner, since copying is deleted in the class; deleting null is fine for
    // an object that never had samples.
    delete[] m_samples;
    m_samples = nullptr;
}

// Replaces any earlier samples. The source must hold at least count bytes and is not needed after
// the call, as the bytes are copied.
void UILerpFunctionMemoryLookup::SetSamples(const uint8_t* samples, uint16_t count)
{
    delete[] m_samples;
    m_samples = new uint8_t[count];
    std::memcpy(m_samples, samples, count);
    m_count = count;
}

float UILerpFunctionMemoryLookup::Lerp(float x) const
{
    if (m_count == 0)
        return x;
    // The n samples span n - 1 intervals, so x = 1 falls on the last entry: with 100 samples the
    // scale is 99.
    const float last = static_cast<float>(m_count - 1);
    const float p = last * x;
    // Truncation toward zero; nothing below zero (NaN included), nothing past the last entry, so
    // no conversion is out of range.
    uint32_t i = 0;
    if (p > 0.0f)
        i = p >= last ? static_cast<uint32_t>(m_count - 1) : static_cast<uint32_t>(p);
    // Covers x of 1 or more and a table with one sample, and keeps the read of entry i + 1 below
    // inside the buffer.
    if (i + 1 >= m_count)
        return static_cast<float>(m_samples[m_count - 1]) * c_byteScale;
    const float low = static_cast<float>(m_samples[i]) * c_byteScale;
    const float high = static_cast<float>(m_samples[i + 1]) * c_byteScale;
    // For x = 0.5 and 100 samples, p is 49.5 and i is 49, so the result is halfway between entries
    // 49 and 50. In c_easeOutEaseIn those are 126 and 135, giving 130.5 / 255, or about 0.512. For
    // negative x, i stays 0 and the weight is negative, which continues the first segment's line
    // backwards.
    return low + (p - static_cast<float>(i)) * (high - low);
}

// Each instance holds its own copy of its table. The tables are constant data, ready before any
// constructor runs, so these classes can also be used for static objects.
LerpFunctionEaseOutEaseIn::LerpFunctionEaseOutEaseIn() { SetSamples(c_easeOutEaseIn, c_sampleCount); }
LerpFunctionEaseOutHardIn::LerpFunctionEaseOutHardIn() { SetSamples(c_easeOutHardIn, c_sampleCount); }
LerpFunctionEaseOutLinearIn::LerpFunctionEaseOutLinearIn() { SetSamples(c_easeOutLinearIn, c_sampleCount); }
LerpFunctionHardOutEaseIn::LerpFunctionHardOutEaseIn() { SetSamples(c_hardOutEaseIn, c_sampleCount); }
LerpFunctionLinearOutEaseIn::LerpFunctionLinearOutEaseIn() { SetSamples(c_linearOutEaseIn, c_sampleCount); }
} // namespace UILerp
} // namespace Plinth
