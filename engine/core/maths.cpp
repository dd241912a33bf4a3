#include "engine/core/maths.h"

#include "engine/core/timing.h"

#include <array>
#include <cmath>

namespace Math
{

namespace
{

constexpr int c_sineTableSize = 4096;

// Entry i is sin(2 pi i / 4096). The table is computed at compile time so it is valid before any static
// initialiser runs. Each entry is folded into the first quadrant, where short Taylor series in double
// precision are exact to far below float resolution, and quadrant boundaries come out exactly 0 and +-1.
constexpr double c_halfPi = 1.57079632679489661923;

constexpr double SeriesSin(double x)
{
    double term = x;
    double sum = x;
    for (int n = 1; n < 14; ++n)
    {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double SeriesCos(double x)
{
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 14; ++n)
    {
        term *= -x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

constexpr std::array<float, c_sineTableSize> MakeSineTable()
{
    std::array<float, c_sineTableSize> table{};
    constexpr int quarter = c_sineTableSize / 4;
    for (int i = 0; i < c_sineTableSize; ++i)
    {
        const int quadrant = i / quarter;
        const double x = c_halfPi * (i % quarter) / quarter;
        double value = 0.0;
        switch (quadrant)
        {
        case 0:
            value = SeriesSin(x);
            break;
        case 1:
            value = SeriesCos(x);
            break;
        case 2:
            value = -SeriesSin(x);
            break;
        default:
            value = -SeriesCos(x);
            break;
        }
        table[i] = static_cast<float>(value);
    }
    return table;
}

constexpr std::array<float, c_sineTableSize> c_sineTable = MakeSineTable();

float s_divAsyncQuotient = 0.0f;

} // namespace

LinearCongruentialGenerator g_random = {Plinth::Timing::GetMachineTimeMicroseconds() & 0xFFFFFFFFull,
                                        0x5D588B656C078965ull, 2531011ull};

float Sqrt(float value)
{
    return std::sqrt(value);
}

void DivAsyncSet(float a, float b)
{
    s_divAsyncQuotient = a / b;
}

float DivAsyncGet()
{
    return s_divAsyncQuotient;
}

float SinIdx(unsigned short angle)
{
    return c_sineTable[angle >> 4];
}

float CosIdx(unsigned short angle)
{
    return c_sineTable[((angle >> 4) + c_sineTableSize / 4) % c_sineTableSize];
}

unsigned GreatestCommonDivisor(unsigned a, unsigned b)
{
    while (b != 0)
    {
        const unsigned remainder = a % b;
        a = b;
        b = remainder;
    }
    return a;
}

} // namespace Math
