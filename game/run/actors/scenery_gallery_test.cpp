// The run's scenery as each class's own Draw shows it over the built content, against the golden
// image testdata/scenery/scenery.png (a failed comparison writes scenery_actual.png beside the
// test log; PLINTH_UPDATE_GOLDENS=1 rewrites it): the bat's and the bird's wing beats, butterflies
// in their five tints, the climbing yeti's frames, then the leaf, the bone pile and its scattered
// bones, both newspapers, the sand's crumble frames and the puddle's still looks and splash. The
// frame is drawn two pixels to the point over a dusk sky, as scenery is seen.

#include "game/core/batch.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/ambient_creatures.h"
#include "game/run/actors/ground_props.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class SceneryGallery : public ActorsTest::ActorGallery<1280, 768>
{
protected:
    SceneryGallery() : ActorGallery(__FILE__, "scenery/", {0.36f, 0.40f, 0.56f}) {}

    template <class T>
    T* Make(float x, float y)
    {
        T* actor = static_cast<T*>(ActorManager::Create(T::c_actorType));
        if (actor == nullptr)
            return nullptr;
        actor->Init(nullptr);
        actor->position = InLevel(x, y);
        actor->onScreen = true;
        return actor;
    }
};

TEST_F(SceneryGallery, CreaturesAndProps)
{
    BeginFrame();
    for (int frame = 0; frame < 8; ++frame)
    {
        const float x = static_cast<float>(frame) * 24.0f;
        Bat* bat = Make<Bat>(-290.0f + x, 160.0f);
        Bird* bird = Make<Bird>(-80.0f + x, 160.0f);
        ASSERT_TRUE(bat != nullptr && bird != nullptr);
        bat->frame = bird->frame = frame;
        DrawShowing(*bat, "bat frame " + std::to_string(frame));
        DrawShowing(*bird, "bird frame " + std::to_string(frame));
    }
    const Colour tints[] = {Colour::Green, Colour(0xFF00FFFFu), Colour::Yellow, Colour(0xFFD20020u), Colour::White};
    for (int i = 0; i < 5; ++i)
    {
        Butterfly* butterfly = Make<Butterfly>(140.0f + 18.0f * static_cast<float>(i), 160.0f);
        ASSERT_NE(butterfly, nullptr);
        butterfly->frame = i % 4;
        butterfly->colour = tints[i];
        DrawShowing(*butterfly, "butterfly " + std::to_string(i));
    }
    for (int frame = 0; frame < ClimbingYeti::c_frameCount; ++frame)
    {
        ClimbingYeti* yeti = Make<ClimbingYeti>(-280.0f + 52.0f * static_cast<float>(frame), 100.0f);
        ASSERT_NE(yeti, nullptr);
        yeti->frame = static_cast<uint8_t>(frame);
        DrawShowing(*yeti, "climbing yeti frame " + std::to_string(frame));
    }

    Leaf* leaf = Make<Leaf>(50.0f, 100.0f);
    ASSERT_NE(leaf, nullptr);
    DrawShowing(*leaf, "leaf");
    Bone* pile = Make<Bone>(80.0f, 100.0f);
    ASSERT_NE(pile, nullptr);
    DrawShowing(*pile, "bone pile");
    Bone* scattered = Make<Bone>(0.0f, 0.0f);
    ASSERT_NE(scattered, nullptr);
    scattered->state = Bone::StateScattered;
    for (int i = 0; i < Bone::c_pieceCount; ++i)
    {
        scattered->pieces[i].position = InLevel(130.0f + 22.0f * static_cast<float>(i), 100.0f);
        scattered->rotation[i] = -40.0f * static_cast<float>(i + 1);
    }
    DrawShowing(*scattered, "scattered bones");
    for (int variant = 0; variant < 2; ++variant)
    {
        Newspaper* paper = Make<Newspaper>(220.0f + 40.0f * static_cast<float>(variant), 100.0f);
        ASSERT_NE(paper, nullptr);
        paper->variant = variant;
        paper->texture = variant == 0 ? Newspaper::pTexture1 : Newspaper::pTexture3;
        DrawShowing(*paper, "newspaper " + std::to_string(variant));
    }

    for (int frame = 0; frame <= Sand::c_lastFrame; ++frame)
    {
        Sand* sand = Make<Sand>(-270.0f + 76.0f * static_cast<float>(frame), 30.0f);
        ASSERT_NE(sand, nullptr);
        sand->frame = frame;
        DrawShowing(*sand, "sand frame " + std::to_string(frame));
    }
    for (int row = 0; row < 2; ++row)
    {
        for (int frame = 0; frame < 4; ++frame)
        {
            Puddle* puddle = Make<Puddle>(-270.0f + 76.0f * static_cast<float>(frame + 4 * row), -40.0f);
            ASSERT_NE(puddle, nullptr);
            puddle->row = row;
            puddle->frame = frame;
            DrawShowing(*puddle, "puddle row " + std::to_string(row) + " frame " + std::to_string(frame));
        }
    }
    EXPECT_EQ("", EndFrame("scenery"));
}
} // namespace
