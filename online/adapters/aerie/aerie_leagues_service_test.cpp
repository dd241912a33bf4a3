// The leagues against the loopback online service: a round trip of joining, the user's league and
// row, a score, and the refusals.

#include "online/adapters/aerie/aerie_leagues_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

// What a completion heard: whether with an error, the user and the object or id it got.
struct Heard
{
    bool failed = false;
    const User* user = nullptr;
    std::string id;
    unsigned int count = 0;
    const void* object = nullptr;
};

class AerieLeaguesTest : public AerieSocialTest
{
protected:
    ILeaguesService* Service()
    {
        return Manager().GetService<ILeaguesService>(Provider_Aerie::GetStaticProviderName());
    }
    template <typename... Results>
    ILeaguesService::Completion<Results...> Recorder(std::vector<Heard>& heard)
    {
        auto record = [&heard](const ServiceError* error, const User* user, Results... results)
        {
            Heard one;
            one.failed = error != nullptr;
            one.user = user;
            ((one.object = results), ...);
            heard.push_back(one);
        };
        return ILeaguesService::Completion<Results...>(record, &decltype(record)::operator());
    }
};

TEST_F(AerieLeaguesTest, JoiningReadingAndScoringALeague)
{
    ILeaguesService* leagues = Service();
    ASSERT_NE(leagues, nullptr);
    std::vector<Heard> joined;
    auto join = [&](const ServiceError* error, const User* user, const char* id, unsigned int count)
    {
        Heard one;
        one.failed = error != nullptr;
        one.user = user;
        one.id = id != nullptr ? id : "";
        one.count = count;
        joined.push_back(one);
    };
    const Delegate<void(const ServiceError*, const User*, const char*, unsigned int)> joinDone(
        join, &decltype(join)::operator());
    leagues->JoinLeague(m_guest, "Crows", joinDone);
    ASSERT_TRUE(PumpUntil([&] { return !joined.empty(); }));
    EXPECT_FALSE(joined[0].failed);
    EXPECT_EQ(joined[0].user, m_guest);
    EXPECT_FALSE(joined[0].id.empty());

    std::vector<Heard> league;
    leagues->RequestUserLeague(m_guest, Recorder<const ILeague*>(league));
    ASSERT_TRUE(PumpUntil([&] { return !league.empty(); }));
    EXPECT_FALSE(league[0].failed);
    EXPECT_NE(league[0].object, nullptr);

    unsigned int gold = 99;
    EXPECT_FALSE(leagues->GetTrophyCount(m_guest, ILeagueEntry::Trophy_Gold, gold));
    std::vector<Heard> row;
    leagues->RequestUserData(m_guest, Recorder<const ILeagueEntry*>(row));
    ASSERT_TRUE(PumpUntil([&] { return !row.empty(); }));
    EXPECT_FALSE(row[0].failed);
    EXPECT_NE(row[0].object, nullptr);
    EXPECT_TRUE(leagues->GetTrophyCount(m_guest, ILeagueEntry::Trophy_Gold, gold));
    EXPECT_EQ(gold, 0u);

    std::vector<Heard> scored;
    leagues->UpdateUserScore(m_guest, 50, "run", Recorder<>(scored));
    ASSERT_TRUE(PumpUntil([&] { return !scored.empty(); }));
    EXPECT_FALSE(scored[0].failed);
    EXPECT_EQ(CallsOf("leagues", "updateLeagueScore"), 1);

    std::vector<Heard> top;
    leagues->RequestTopLeaguesForToday(m_guest, Recorder<const ILeaguesList*>(top));
    ASSERT_TRUE(PumpUntil([&] { return !top.empty(); }));
    EXPECT_FALSE(top[0].failed);
    EXPECT_NE(top[0].object, nullptr);
}

TEST_F(AerieLeaguesTest, RefusalsReachTheCompletion)
{
    ILeaguesService* leagues = Service();
    std::vector<Heard> left;
    leagues->LeaveLeague(nullptr, Recorder<>(left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].failed);

    std::vector<Heard> joined;
    auto join = [&](const ServiceError* error, const User*, const char*, unsigned int)
    {
        Heard one;
        one.failed = error != nullptr;
        joined.push_back(one);
    };
    leagues->JoinLeague(m_guest, "darn it",
                        Delegate<void(const ServiceError*, const User*, const char*, unsigned int)>(
                            join, &decltype(join)::operator()));
    ASSERT_TRUE(PumpUntil([&] { return !joined.empty(); }));
    EXPECT_TRUE(joined[0].failed);
}

} // namespace
} // namespace Testing
} // namespace Plinth
