// The debris the monsters throw, on the flat ground of a run over the built content: a head's
// bounces, rest and fade, the bands it lives in, the bricks' shrinking burst, and tuning values
// too small to give a random part.

#include "game/run/actors/flying_debris.h"

#include "game/core/settings.h"
#include "game/run/actors/actor_run_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

class DebrisTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        run->game.m_fixedStep = 0.02f; // 20 ms a step keeps the times whole
        run->Step(3);                  // the level lays its first chunks and finds them on screen
    }

    float LevelX(float screenX) const { return screenX - run->GetLevel().GetScrollPosition().x; }

    // A head already launched at (screen x, y) with the given velocity.
    Head* MakeHead(float screenX, float y, float vx, float vy, int direction)
    {
        auto* head = static_cast<Head*>(ActorManager::Create(ActorHead));
        if (head == nullptr)
            return nullptr;
        ActorTemplate actorTemplate;
        actorTemplate.index = direction;
        head->Init(&actorTemplate);
        head->position = _Vector2<float>(LevelX(screenX), y);
        head->launched = true;
        head->velocity = _Vector2<float>(vx, vy);
        return head;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

// On the flat ground of the fixture a head at 16 has its ground box in the ground already.
TEST_F(DebrisTest, AHeadBouncesUntilItsBounceIsTooWeakThenFades)
{
    Settings::HEAD_GRAVITY = 0.0f;
    Settings::HEAD_ROTATION = 5.0f;
    struct Case
    {
        float bounceSpeed; // 50 times the size of the step that meets the ground
        bool rests;
    };
    for (const Case c : {Case{40.0f, false}, Case{29.0f, true}})
    {
        SCOPED_TRACE(c.bounceSpeed);
        Head* head = MakeHead(-200.0f, 16.0f, 0.0f, -c.bounceSpeed / (50.0f * 0.02f), 1);
        ASSERT_NE(head, nullptr);
        head->Update(run->game);
        ASSERT_GT(head->hitTimer, 0.0f) << "it met the ground";
        EXPECT_NEAR(head->velocity.y, c.bounceSpeed, 1e-3f);
        EXPECT_EQ(head->resting, c.rests);
        EXPECT_GT(head->rotation, 0.0f) << "direction 1 spins one way";
        const float spun = head->rotation;
        const float landedAt = head->position.y;
        head->Update(run->game);
        EXPECT_LT(head->rotation, spun) << "and the other way after the bounce";
        if (!c.rests)
        {
            EXPECT_GT(head->position.y, landedAt) << "it lifts off again";
            head->Destroy();
            continue;
        }
        // The fade starts with the update after the landing: 500 ms at 20 ms a step reach exactly
        // 0 at the 26th update, and the 27th ends the head.
        int updates = 2;
        while (!head->kill && updates < 100)
        {
            head->Update(run->game);
            ++updates;
        }
        EXPECT_EQ(updates, 27);
        EXPECT_EQ(head->fadeTimer, 0.0f);
    }
}

TEST_F(DebrisTest, DebrisLivesWhileInEitherBand)
{
    const float w = static_cast<float>(static_cast<int>(g_logicalWindowSize.width / 2.0f) + 64);
    const float h = static_cast<float>(static_cast<int>(g_logicalWindowSize.height / 2.0f) + 64);
    struct Case
    {
        const char* name;
        float screenX;
        float y;
        bool alive;
    };
    const Case cases[] = {
        {"above the top, inside horizontally", 0.0f, h + 500.0f, true},
        {"far right, inside vertically", w + 500.0f, 0.0f, true},
        {"outside both", w + 500.0f, h + 500.0f, false},
        {"left of the screen, far below", -w - 500.0f, -h - 500.0f, false},
    };
    Settings::HEAD_GRAVITY = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Head* head = MakeHead(c.screenX, c.y, 0.0f, 0.0f, 0);
        ASSERT_NE(head, nullptr);
        head->Update(run->game);
        EXPECT_EQ(head->kill, !c.alive);
        EXPECT_EQ(head->onScreen, c.alive);
        auto* bricks = static_cast<Bricks*>(ActorManager::Create(ActorBricks));
        ASSERT_NE(bricks, nullptr);
        bricks->Init(nullptr);
        bricks->position = head->position;
        bricks->Update(run->game);
        EXPECT_EQ(bricks->kill, !c.alive);
        head->Destroy();
        bricks->Destroy();
    }
}

TEST_F(DebrisTest, BricksShrinkFromSixteenToNothingOverTheirLife)
{
    ASSERT_TRUE(Bricks::pTexture) << "the content holds the brick";
    auto* bricks = static_cast<Bricks*>(ActorManager::Create(ActorBricks));
    ASSERT_NE(bricks, nullptr);
    bricks->Init(nullptr);
    bricks->position = _Vector2<float>(LevelX(0.0f), 0.0f);
    bricks->onScreen = true;

    struct Case
    {
        int steps; // of 20 ms, counted from the start
        float size;
    };
    int done = 0;
    for (const Case c : {Case{0, 16.0f}, Case{30, 8.0f}, Case{60, 0.0f}})
    {
        SCOPED_TRACE(c.steps);
        for (; done < c.steps; ++done)
            bricks->Update(run->game);
        ASSERT_FALSE(bricks->kill);
        const std::vector<Batch::RecordedQuad>& quads = run->DrawFrame();
        int seen = 0;
        for (const Batch::RecordedQuad& quad : quads)
        {
            if (quad.quad.m_texture.GetPtr() != Bricks::pTexture.GetPtr())
                continue;
            const Bricks::Brick& brick = bricks->bricks[seen];
            EXPECT_EQ(quad.layer, 4);
            EXPECT_NEAR(quad.quad.m_size.y, c.size, 1e-3f);
            EXPECT_NEAR(quad.quad.m_size.x, brick.spinSign == 1 ? -c.size : c.size, 1e-3f)
                << "mirrored by spin";
            ++seen;
        }
        EXPECT_EQ(seen, Bricks::c_brickCount);
    }
    bricks->Update(run->game);
    EXPECT_TRUE(bricks->kill) << "gone once the 1200 ms are spent";
}

TEST_F(DebrisTest, ATuningModulusThatTruncatesToZeroGivesNoRandomPart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float tuning : {0.0f, 0.9f, -0.5f, nan, 1.0f})
    {
        SCOPED_TRACE(tuning);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(RandomModTuning(tuning), 0);
    }
    for (int i = 0; i < 50; ++i)
    {
        const int32_t n = RandomModTuning(7.9f);
        EXPECT_TRUE(n >= 0 && n < 7) << n;
    }

    Settings::HEAD_FWD_VELOCITY = 100.0f;
    Settings::HEAD_VELOCITY = 300.0f;
    Settings::HEAD_RND_VELOCITY = 0.5f;
    Settings::HEAD_GRAVITY = 0.0f;
    auto* head = static_cast<Head*>(ActorManager::Create(ActorHead));
    ASSERT_NE(head, nullptr);
    head->Init(nullptr);
    head->position = _Vector2<float>(LevelX(0.0f), 100.0f);
    head->Update(run->game);
    EXPECT_NEAR(head->step.x, 100.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(head->step.y, 300.0f * 0.02f, 1e-4f);

    Settings::BRICK_VELOCITY = 200.0f;
    Settings::BRICK_VELOCITY_RAND = 0.0f;
    auto* bricks = static_cast<Bricks*>(ActorManager::Create(ActorBricks));
    ASSERT_NE(bricks, nullptr);
    bricks->Init(nullptr);
    for (const Bricks::Brick& brick : bricks->bricks)
    {
        EXPECT_EQ(brick.speed, 200.0f);
        EXPECT_TRUE(brick.angle >= -1.0f && brick.angle <= 1.0f);
    }
}
} // namespace
