// The poison cloud: a mummy's cloud growing as it is drawn in a real run, its rise, and the one
// contact it has, the hero's special zone.

#include "game/run/actors/poison_cloud.h"

#include "game/core/game_core_test_support.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/monster_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using MonsterTest::MonsterRig;
using Vec = _Vector2<float>;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;
constexpr int c_playerGassed = 134;

PoisonCloud* MakeCloud(const Vec& at, bool mummys)
{
    auto* cloud = static_cast<PoisonCloud*>(ActorManager::Create(PoisonCloud::c_actorType));
    if (cloud == nullptr)
        return nullptr;
    // A mummy places its cloud before the cloud's Init, which reads the height it rises from.
    cloud->position = at;
    ActorTemplate from;
    from.secondFlag = mummys;
    cloud->Init(&from);
    return cloud;
}

// A mummy's cloud is drawn 11.4 wide the first time and grows a step a draw to 80 at its 99th; its
// collision box grows with it.
TEST(PoisonCloudRunTest, AMummysCloudGrowsAStepADrawToFullSize)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    const Plinth::SmartPtr<Plinth::Texture2D> kept = PoisonCloud::pTexture;
    PoisonCloud::pTexture = GameCoreTest::MakeTexture(512, 128);
    PoisonCloud* cloud = MakeCloud(Vec(-run.GetLevel().GetScrollPosition().x, 40.0f), true);
    ASSERT_NE(cloud, nullptr);
    ActorManager::Update(run.game);
    ASSERT_TRUE(cloud->onScreen);
    EXPECT_EQ(cloud->GetCollisionWidth(), 0);

    std::vector<float> widths;
    for (int draw = 1; draw <= 101; ++draw)
    {
        run.DrawFrame();
        float width = -1.0f;
        for (const Batch::RecordedQuad& quad : run.QuadsInLayer(4))
        {
            if (quad.quad.m_texture.GetPtr() == PoisonCloud::pTexture.GetPtr())
                width = std::fabs(quad.quad.m_size.x);
        }
        widths.push_back(width);
        if (draw == 1)
        {
            EXPECT_EQ(cloud->GetCollisionWidth(), 1) << "2 percent of 54";
        }
    }
    EXPECT_NEAR(widths[0], 11.4f, 1e-4f);
    EXPECT_NEAR(widths[1], 12.1f, 1e-4f);
    EXPECT_LT(widths[97], 80.0f);
    EXPECT_FLOAT_EQ(widths[98], 80.0f);
    EXPECT_FLOAT_EQ(widths[100], 80.0f);
    EXPECT_EQ(cloud->GetCollisionWidth(), 54);
    EXPECT_EQ(cloud->GetCollisionHeight(), 30);
    EXPECT_EQ(cloud->GetMonsterWidth(), 64);
    PoisonCloud::pTexture = kept;
}

TEST(PoisonCloudTest, ACloudRisesAPointAnUpdateToItsTargetAndStays)
{
    MonsterRig rig;
    PoisonCloud* cloud = MakeCloud(Vec(50.0f, 30.0f), false);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->riseTarget, -1) << "a placed cloud does not rise";
    cloud->riseTarget = 180;
    rig.Step(149);
    EXPECT_EQ(cloud->position.y, 179.0f);
    rig.Step();
    EXPECT_EQ(cloud->position.y, 180.0f);
    rig.Step(50);
    EXPECT_EQ(cloud->position.y, 180.0f);

    // Its gas runs through both rows of its sheet, frames 0 to 16.
    std::set<int> frames;
    for (int i = 0; i < 200; ++i)
    {
        rig.Step();
        frames.insert(cloud->frame);
    }
    EXPECT_EQ(frames.size(), 17u);
    EXPECT_EQ(*frames.rbegin(), 16);

    // A mummy's rises by up to twice a roll.
    PoisonCloud* mummys = MakeCloud(Vec(50.0f, 30.0f), true);
    ASSERT_NE(mummys, nullptr);
    EXPECT_GE(mummys->riseTarget, 30);
    EXPECT_LE(mummys->riseTarget, 30 + 198);
    EXPECT_EQ(mummys->growth, 1);
}

// Nothing but the hero's special zone touches a cloud: shots, blades and the hero's body pass
// through it and no targeting picks it.
TEST(PoisonCloudTest, OnlyTheHerosSpecialZoneTouchesACloud)
{
    MonsterRig rig;
    rig.Ground(-300.0f, 10, -80.0f);
    const Vec h = rig.hero->GetPosition();
    PoisonCloud* cloud = MakeCloud(Vec(h.x, h.y), false);
    ASSERT_NE(cloud, nullptr);
    rig.Step();
    ASSERT_TRUE(cloud->onScreen);

    GameRect over = rig.hero->GetCollisionRect();
    GameRect far(-900, -900, -880, -880);
    EXPECT_FALSE(cloud->IsColliding(rig.game, &over));
    EXPECT_TRUE(cloud->IsCollidingSpecial(rig.game, &over));
    EXPECT_FALSE(cloud->IsCollidingSpecial(rig.game, &far));
    EXPECT_FALSE(cloud->CanTarget());
    EXPECT_EQ(ActorManager::FindTarget(Vec(h.x - 100.0f, h.y), 0.0f, 1000, nullptr), nullptr);
    EXPECT_TRUE(ActorManager::GetMonsters(-1).empty());

    // In the run's own frame the hero meets it through the special zone and is gassed.
    rig.effects.clear();
    rig.Step(2);
    EXPECT_TRUE(rig.Played(c_playerGassed));
    EXPECT_EQ(cloud->nextState == Monster::StateDying, false) << "touching it does not end it";
}
} // namespace
