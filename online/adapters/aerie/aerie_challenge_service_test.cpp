// The challenges of the online provider: those of the static data that are not retired, and each
// user's challenges.

#include "online/adapters/aerie/aerie_challenge_service.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

class AerieChallengeTest : public AerieSocialTest
{
protected:
    void AddSources(std::map<std::string, std::string>& sources) override
    {
        sources["Challenges.json"] = R"({"data":[{"referenceId":"far","challengeName":"Run far"},)"
                                     R"({"referenceId":"old","challengeName":"Gone","retired":true},)"
                                     R"({"referenceId":"coins","challengeName":"Collect coins"}]})";
    }
};

TEST_F(AerieChallengeTest, TheChallengesInForceAndTheUsersOwn)
{
    auto* challenges = Manager().GetService<IChallengeService>(Provider_Aerie::GetStaticProviderName());
    ASSERT_NE(challenges, nullptr);
    ASSERT_EQ(challenges->GetChallengeCount(), 2);
    IChallenge* far = challenges->GetChallenge("far");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(challenges->GetChallenge(0), far);
    EXPECT_NE(challenges->GetChallenge(1), nullptr);
    EXPECT_EQ(challenges->GetChallenge(1), challenges->GetChallenge("coins"));
    EXPECT_EQ(challenges->GetChallenge(2), nullptr);
    // A retired challenge is not counted, yet its id still finds it: a user's challenge may name it.
    EXPECT_NE(challenges->GetChallenge("old"), nullptr);
    EXPECT_EQ(challenges->GetChallenge("unknown"), nullptr);
    EXPECT_EQ(challenges->GetChallenge(nullptr), nullptr);

    IUserChallenges* own = challenges->GetUserChallenges(m_guest);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(challenges->GetUserChallenges(m_guest), own);
    EXPECT_EQ(challenges->GetUserChallenges(nullptr), nullptr);
}

} // namespace
} // namespace Testing
} // namespace Plinth
