#include "online/adapters/aerie/aerie_universe.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "online/adapters/aerie/aerie_bank_value.h"

namespace Plinth
{
namespace
{

struct UniverseCase
{
    const char* url;
    AerieUniverseCheck check;
    const char* normalised; // Accepted only
};

TEST(AerieUniverse, OnlyHttpsOrLoopbackHttpIsUsed)
{
    const UniverseCase cases[] = {
        {"", AerieUniverseCheck::Empty, ""},
        {"https://service.example/aerie/", AerieUniverseCheck::Accepted, "https://service.example/aerie/"},
        {"HTTPS://service.example:8443/aerie", AerieUniverseCheck::Accepted, "HTTPS://service.example:8443/aerie/"},
        {"https://service.example", AerieUniverseCheck::Accepted, "https://service.example/"},
        {"http://127.0.0.1:4567/aerie", AerieUniverseCheck::Accepted, "http://127.0.0.1:4567/aerie/"},
        {"http://127.0.0.1:4567/aerie/", AerieUniverseCheck::Accepted, "http://127.0.0.1:4567/aerie/"},
        {"http://127.255.3.9/", AerieUniverseCheck::Accepted, "http://127.255.3.9/"},
        {"http://127.0.0.1", AerieUniverseCheck::Accepted, "http://127.0.0.1/"},
        // Plain http anywhere but loopback.
        {"http://10.1.2.3/", AerieUniverseCheck::Refused, ""},
        {"http://service.example/aerie/", AerieUniverseCheck::Refused, ""},
        {"http://localhost/", AerieUniverseCheck::Refused, ""},
        {"http://128.0.0.1/", AerieUniverseCheck::Refused, ""},
        {"http://[::1]/", AerieUniverseCheck::Refused, ""},
        // Spellings the resolver reads as loopback or elsewhere, not checked as written.
        {"http://127.1/", AerieUniverseCheck::Refused, ""},
        {"http://0x7f.0.0.1/", AerieUniverseCheck::Refused, ""},
        {"http://0127.0.0.1/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.256/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.1.evil.example/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.1@evil.example/", AerieUniverseCheck::Refused, ""},
        {"http://evil.example@127.0.0.1/", AerieUniverseCheck::Refused, ""},
        {"https://user:secret@service.example/", AerieUniverseCheck::Refused, ""},
        // Other schemes and broken addresses.
        {"ftp://127.0.0.1/", AerieUniverseCheck::Refused, ""},
        {"file:///etc/passwd", AerieUniverseCheck::Refused, ""},
        {"127.0.0.1/aerie/", AerieUniverseCheck::Refused, ""},
        {"https://", AerieUniverseCheck::Refused, ""},
        {"https:///aerie/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.1:/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.1:0/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.1:65536/", AerieUniverseCheck::Refused, ""},
        {"http://127.0.0.1:80x/", AerieUniverseCheck::Refused, ""},
        {"https://service.example/aerie/?x=1", AerieUniverseCheck::Refused, ""},
        {"https://service.example/aerie/#x", AerieUniverseCheck::Refused, ""},
        {"https://service.example/ae rie/", AerieUniverseCheck::Refused, ""},
        {"https://service.example/aerie/\r\nX: y", AerieUniverseCheck::Refused, ""},
        {"https://service.example\\@127.0.0.1/", AerieUniverseCheck::Refused, ""},
    };
    for (const UniverseCase& c : cases)
    {
        const AerieUniverse universe = CheckAerieUniverse(c.url);
        EXPECT_EQ(universe.m_check, c.check) << c.url;
        if (c.check == AerieUniverseCheck::Accepted)
            EXPECT_EQ(universe.m_url, c.normalised) << c.url;
        else
            EXPECT_TRUE(universe.m_url.empty()) << c.url;
        if (c.check == AerieUniverseCheck::Refused)
        {
            // The reason is what gets logged: it must not repeat the address's secret.
            EXPECT_NE(std::string(universe.m_reason), "") << c.url;
            EXPECT_EQ(std::string(universe.m_reason).find("secret"), std::string::npos);
        }
    }
}

TEST(AerieUniverse, AnOriginIsTrustedOnlyWhereAUniverseWouldBeAndNamesSchemeHostAndPort)
{
    struct Case
    {
        const char* url;
        const char* origin;
    };
    const Case cases[] = {
        {"https://Dashboard.Example/page?screen=SignIn#top", "https://dashboard.example"},
        {"HTTPS://dashboard.example:8443", "https://dashboard.example:8443"},
        {"http://127.0.0.1:8080/dashboard?x=1", "http://127.0.0.1:8080"},
        {"http://127.0.0.1?screen=a/b", "http://127.0.0.1"},
        // A query's or fragment's "@" or ":" is not the authority's.
        {"https://dashboard.example?to=a@b:1", "https://dashboard.example"},
        {"http://localhost:8080/", ""},
        {"http://dashboard.example/", ""},
        {"https://user@dashboard.example/", ""},
        {"https://dashboard.example:0/", ""},
        {"https://dash board.example/", ""},
        {"aerie-bridge:revoke", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AerieTrustedOrigin(c.url), c.origin) << c.url;
}

TEST(AerieUniverse, TheOptionBeatsTheSettingWhichBeatsTheRemote)
{
    const std::string option = "http://127.0.0.1:1/a/", setting = "https://setting.example/", remote = "https://remote.example/";
    const std::string none;
    EXPECT_EQ(ChooseAerieUniverse(option, setting, remote), option);
    EXPECT_EQ(ChooseAerieUniverse(none, setting, remote), setting);
    EXPECT_EQ(ChooseAerieUniverse(none, none, remote), remote);
    EXPECT_EQ(ChooseAerieUniverse(none, none, none), none);
}

TEST(AerieBankValue, TheFloorIsHeldWithinInt64)
{
    constexpr int64_t c_max = std::numeric_limits<int64_t>::max();
    constexpr int64_t c_min = std::numeric_limits<int64_t>::min();
    const struct
    {
        double value;
        int64_t expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 0},
        {1.0, 1},
        {1234.999, 1234},
        {-0.5, -1},
        {-10.0, -10},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), c_max},
        {-std::numeric_limits<double>::infinity(), c_min},
        {1e300, c_max},
        {-1e300, c_min},
        // 2^63 is the first double past int64; the largest double below it converts exactly.
        {9223372036854775808.0, c_max},
        {9223372036854774784.0, 9223372036854774784LL},
        {-9223372036854775808.0, c_min},
        {-9223372036854777856.0, c_min},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BankValueFloor(c.value), c.expected) << c.value;
}

} // namespace
} // namespace Plinth
