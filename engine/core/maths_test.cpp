#include "engine/core/maths.h"
#include "engine/core/matrix.h"
#include "engine/core/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Math, Constants)
{
    EXPECT_FLOAT_EQ(Math::Pi, 3.14159265f);
    EXPECT_FLOAT_EQ(Math::MultiplierDegreesToRadians * 180.0f, Math::Pi);
    EXPECT_EQ(Math::Sqrt(2.25f), 1.5f);
}

TEST(Math, SineTableCoversTheTurnAccurately)
{
    double worst = 0.0;
    for (unsigned i = 0; i < 4096; ++i)
    {
        const unsigned short angle = static_cast<unsigned short>(i << 4);
        const double radians = 2.0 * 3.14159265358979323846 * i / 4096.0;
        worst = std::max(worst, std::fabs(Math::SinIdx(angle) - std::sin(radians)));
        worst = std::max(worst, std::fabs(Math::CosIdx(angle) - std::cos(radians)));
    }
    EXPECT_LT(worst, 6e-6);

    EXPECT_EQ(Math::CosIdx(0), 1.0f);
    EXPECT_EQ(Math::SinIdx(16384), 1.0f);
    EXPECT_EQ(Math::SinIdx(0), 0.0f);
    EXPECT_EQ(Math::SinIdx(49152), -1.0f);
    EXPECT_EQ(Math::CosIdx(32768), -1.0f);
    // The low four bits of an angle fall below the table's resolution; the cosine wraps round the turn.
    EXPECT_EQ(Math::SinIdx(16399), Math::SinIdx(16384));
    EXPECT_EQ(Math::CosIdx(65535), Math::CosIdx(65520));
    EXPECT_NEAR(Math::CosIdx(65520), std::cos(2.0 * 3.14159265358979323846 * 4095 / 4096), 6e-6);
}

TEST(Math, GreatestCommonDivisor)
{
    const struct
    {
        unsigned a, b, gcd;
    } cases[] = {{12, 18, 6}, {18, 12, 6}, {17, 5, 1},        {7, 0, 7},
                 {0, 7, 7},   {0, 0, 0},   {1920, 1080, 120}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Math::GreatestCommonDivisor(c.a, c.b), c.gcd) << c.a << ", " << c.b;
    }
}

TEST(Math, DivAsyncKeepsTheLastQuotient)
{
    Math::DivAsyncSet(7.0f, 2.0f);
    Math::DivAsyncSet(1.0f, 4.0f);
    EXPECT_EQ(Math::DivAsyncGet(), 0.25f);
}

TEST(Math, RandomIsSeededFromTheClockAndStepsAsALinearCongruence)
{
    EXPECT_EQ(Math::g_random.m_multiplier, 0x5D588B656C078965ull);
    EXPECT_EQ(Math::g_random.m_increment, 2531011ull);
    EXPECT_LE(Math::g_random.m_state, 0xFFFFFFFFull);

    Math::LinearCongruentialGenerator generator{1, Math::g_random.m_multiplier, Math::g_random.m_increment};
    EXPECT_EQ(generator.Step(), 0x5D588B656C078965ull + 2531011ull);
    EXPECT_EQ(generator.m_state, 0x5D588B656C078965ull + 2531011ull);
    // Wraps modulo 2^64, and the ad-mediation range stays 0..98.
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t state = generator.Step();
        EXPECT_LE(((state >> 32) * 99) >> 32, 98u);
    }
}

// ---- Vectors and matrices ----

TEST(Vector, ZeroConstants)
{
    EXPECT_EQ(_Vector2<float>::Zero.x, 0.0f);
    EXPECT_EQ(_Vector2<float>::Zero.y, 0.0f);
    EXPECT_EQ(_Vector3<float>::Zero.z, 0.0f);
    EXPECT_EQ(_Vector4<float>::Zero.w, 0.0f);
}

TEST(Vector, NormaliseScalesToUnitLengthAndAnswersTheFormerLength)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const struct
    {
        float x, y;
        float length, nx, ny;
    } cases[] = {
        {3.0f, 4.0f, 5.0f, 0.6f, 0.8f},
        {-2.0f, 0.0f, 2.0f, -1.0f, 0.0f},
        {0.0f, -0.5f, 0.5f, 0.0f, -1.0f},
        {1e-30f, 1e-30f, 1.41421356e-30f, 0.70710678f, 0.70710678f}, // squares underflow
        {tiny, 0.0f, tiny, 1.0f, 0.0f},
        {huge, huge, std::numeric_limits<float>::infinity(), 0.70710678f, 0.70710678f}, // squares overflow
    };
    for (const auto& c : cases)
    {
        _Vector2<float> v(c.x, c.y);
        const float length = v.Normalise();
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        if (std::isinf(c.length))
        {
            EXPECT_TRUE(std::isinf(length));
        }
        else
        {
            EXPECT_FLOAT_EQ(length, c.length);
        }
        EXPECT_FLOAT_EQ(v.x, c.nx);
        EXPECT_FLOAT_EQ(v.y, c.ny);
    }
}

TEST(Vector, NormaliseLeavesTheZeroVectorAlone)
{
    _Vector2<float> zero;
    EXPECT_EQ(zero.Normalise(), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(Matrix, IdentityAndZeroUseRowVectorLayout)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(_Matrix44<float>::Identity.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
        EXPECT_EQ(_Matrix44<float>::Zero.m[i], 0.0f) << i;
    }
    const _Matrix44<float> translation(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    EXPECT_EQ(translation.m[12], 5.0f);
    EXPECT_EQ(translation.m[14], 7.0f);
}
