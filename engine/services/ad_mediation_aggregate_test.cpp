// The ad-mediation aggregate over deciding members: which members each operation reaches and whose
// answer it takes.
#include "engine/services/ad_placement.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/service_aggregates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;

// "off" is the first member and never initialised.
class AdMediationAggregateTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first, since the members below are registered with the backend
        // it provides.
        ServicesTest::SetUp();
        Start();
        for (DecidingMediationService* member : {&m_off, &m_first, &m_second})
            Backend().AddService<IAdMediationService>(member);
        m_first.SetInitialised(true);
        m_second.SetInitialised(true);
        // ElementsAre compares the whole trace, so entries left by the setup would fail the first
        // expectation of a test.
        Trace().clear();
    }
    void TearDown() override
    {
        // The backend was given pointers to fields of this fixture, so they are withdrawn before
        // the base class tears down.
        for (DecidingMediationService* member : {&m_off, &m_first, &m_second})
            Backend().RemoveService<IAdMediationService>(member);
        ServicesTest::TearDown();
    }
    IAdMediationServiceAggregate& Mediation()
    {
        return *Manager().GetServiceAggregate<IAdMediationService>();
    }

    DecidingMediationService m_off{"off"};
    DecidingMediationService m_first{"first"};
    DecidingMediationService m_second{"second"};
};

TEST_F(AdMediationAggregateTest, ChangesReachTheInitialisedMembersAndQuestionsAskEveryone)
{
    AdPlacement offs("shared");
    m_off.m_placements["only-off"] = &offs;
    Mediation().PreparePlacement("p");
    // An exact match in order: a "prepare off p" entry would fail it, which proves that the
    // uninitialised member was passed over.
    EXPECT_THAT(Trace(), ElementsAre("prepare first p", "prepare second p"));
    Trace().clear();
    EXPECT_TRUE(Mediation().IsPlacementReady("only-off"));
    // The uninitialised member says yes, and the missing entries of the other two show that the
    // asking stops at the first yes.
    EXPECT_THAT(Trace(), ElementsAre("ready? off only-off"));

    m_off.m_answer = true;
    EXPECT_TRUE(Mediation().GetMediationResult(SmartConstValue(), nullptr));
    EXPECT_EQ(m_off.m_asked, 1);
    EXPECT_EQ(m_first.m_asked, 0);
    // With a no from all three, the question travels to the end of the list. The count of 1 for
    // m_second comes from this call alone, because the call before it ended at m_off.
    m_off.m_answer = m_first.m_answer = m_second.m_answer = false;
    EXPECT_FALSE(Mediation().GetMediationResult(SmartConstValue(), nullptr));
    EXPECT_EQ(m_second.m_asked, 1);
}

TEST_F(AdMediationAggregateTest, APlacementNameTwoMembersHoldGivesTheFirstMembersPlacement)
{
    AdPlacement firsts("shared");
    AdPlacement seconds("shared");
    AdPlacement own("own");
    m_first.m_placements["shared"] = &firsts;
    m_second.m_placements["shared"] = &seconds;
    m_second.m_placements["own"] = &own;
    const auto placements = Mediation().GetAvailableAdPlacements();
    // Three entries under two distinct names give two results; for "shared" the member registered
    // earlier wins.
    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(placements.at("shared"), &firsts);
    EXPECT_EQ(placements.at("own"), &own);
}

TEST(AdMediationAggregate, WithoutMembersEveryQuestionGivesNoAnswer)
{
    // Built directly, without a service manager or fixture, so the member list is empty.
    AdMediationServiceAggregate mediation;
    EXPECT_FALSE(mediation.ShowPlacement("p"));
    EXPECT_FALSE(mediation.IsPlacementReady("p"));
    EXPECT_FALSE(mediation.GetMediationResult(SmartConstValue(), nullptr));
    EXPECT_TRUE(mediation.FindWaterfallTemplate("t").IsNull());
    EXPECT_TRUE(mediation.GetAvailableAdPlacements().empty());
    EXPECT_EQ(mediation.GetPreparedAdSpace("p"), nullptr);
    // These two return nothing to check; the test passes when they come back without a member to
    // forward to.
    mediation.PreparePlacement("p");
    mediation.ResetEventCounter("e");
}
} // namespace
