// The named particle effects over the game's own effect file, in a run on the headless host: names
// that hold, replace and free themselves, the running states, the rotation and scale an effect
// starts with, the camera of each layer, and layers 12 and 13 drawn in a frame against a golden
// image in testdata/effects/ (a failed comparison writes <name>_actual.png beside the test log;
// PLINTH_UPDATE_GOLDENS=1 rewrites it).

#include "engine/render/matrix_stack.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/magic_particle_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr int c_width = 480;
constexpr int c_height = 320;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "effects/",
                                              .colourOnly = true,
                                              .updatable = true};
constexpr float c_step = 1.0f / 60.0f;

using Plinth::AsciiString;

bool SameMatrix(const _Matrix44<float>& a, const _Matrix44<float>& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f)
            return false;
    }
    return true;
}

class NamedEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        // The game's start-up has loaded the effect file.
        ASSERT_TRUE(Effects().IsInitialised());
        ASSERT_GT(Effects().GetSystem()->GetNumEmitterTemplates(), 0u);
    }
    void TearDown() override { run.reset(); }

    static MagicParticleManager& Effects() { return GetMagicParticleManager(); }
    static void Add(const char* name, const char* templateName, int layer = 12,
                    _Vector3<float> at = _Vector3<float>(0.0f, 0.0f, 0.0f))
    {
        Effects().Add(AsciiString(name), AsciiString(templateName), layer, at, _Vector2<float>(1.0f, 0.0f), 1.0f);
    }
    static bool Running(const char* name, bool includeSoftStop = false)
    {
        return Effects().IsEmitterRunning(AsciiString(name), includeSoftStop);
    }
    static void Update(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            MagicParticlesUpdate(c_step);
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

TEST_F(NamedEffects, AnUnknownTemplateLeavesTheMapAsItWas)
{
    Add("hit", "heart_hit");
    const Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> first = Effects().FindEmitter(AsciiString("hit"));
    ASSERT_TRUE(first);
    ASSERT_EQ(Effects().GetNamedCount(), 1u);

    // Neither a new name nor a name in use takes an effect the file does not hold.
    Add("other", "no_such_effect");
    Add("hit", "no_such_effect");
    EXPECT_EQ(Effects().GetNamedCount(), 1u);
    EXPECT_EQ(Effects().FindEmitter(AsciiString("hit")), first);

    // Every operation on the name that took nothing does nothing.
    Effects().StartEmitter(AsciiString("other"));
    Effects().SetPositionEmitter(AsciiString("other"), _Vector3<float>(5.0f, 5.0f, 0.0f));
    Effects().SetLayerEmitter(AsciiString("other"), 3);
    EXPECT_FALSE(Running("other", true));
    EXPECT_EQ(Effects().GetNamedCount(), 1u);
    EXPECT_EQ(first->GetDrawLayer(), 12u);
}

TEST_F(NamedEffects, AFinishedEffectFreesItsNameOneUpdateAfterItEnds)
{
    Add("hit", "heart_hit");
    ASSERT_TRUE(Running("hit"));
    const Plinth::WeakPtr<Plinth::IPlinthParticleEmitter> watched = Effects().FindEmitter(AsciiString("hit"));
    int steps = 0;
    while (watched.IsValid() && steps < 600)
    {
        Update();
        ++steps;
    }
    ASSERT_FALSE(watched.IsValid()) << "a burst of under a second is still alive after ten";
    // The update that let the emitter go forgot the name as well.
    EXPECT_EQ(Effects().GetNamedCount(), 0u);
    EXPECT_FALSE(Running("hit", true));
    // The name takes a new effect.
    Add("hit", "heart_hit");
    EXPECT_TRUE(Running("hit"));
}

TEST_F(NamedEffects, ASoftStopCountsAsRunningOnlyWhenAsked)
{
    Add("glitter", "cogling_sparkles");
    Update(10);
    struct Case
    {
        void (MagicParticleManager::*operation)(const AsciiString&);
        bool running;
        bool runningOrSoftStopping;
    };
    const Case cases[] = {
        {&MagicParticleManager::StartEmitter, true, true},
        {&MagicParticleManager::SoftStopEmitter, false, true},
        {&MagicParticleManager::StartEmitter, true, true},
        {&MagicParticleManager::StopEmitter, false, false},
    };
    for (const Case& c : cases)
    {
        (Effects().*c.operation)(AsciiString("glitter"));
        EXPECT_EQ(Running("glitter", false), c.running);
        EXPECT_EQ(Running("glitter", true), c.runningOrSoftStopping);
    }
    // A stopped effect is let go at the next update, and its name with it.
    Update();
    EXPECT_EQ(Effects().GetNamedCount(), 0u);
}

TEST_F(NamedEffects, ANameInUseTakesTheNewEffectWhileTheOldPlaysOn)
{
    Add("glitter", "cogling_sparkles");
    const Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> old = Effects().FindEmitter(AsciiString("glitter"));
    Add("glitter", "torch", 13);
    const Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> now = Effects().FindEmitter(AsciiString("glitter"));
    ASSERT_TRUE(now);
    EXPECT_NE(now, old);
    EXPECT_EQ(now->GetDrawLayer(), 13u);
    Update(5);
    EXPECT_EQ(old->GetState(), Plinth::IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    // Steering by name reaches the new effect only.
    Effects().StopEmitter(AsciiString("glitter"));
    EXPECT_EQ(old->GetState(), Plinth::IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    EXPECT_EQ(now->GetState(), Plinth::IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
}

TEST_F(NamedEffects, TheDirectionBecomesAHalfTurnAboutYTurnedBackAboutZ)
{
    const float h = std::sqrt(0.5f);
    struct Case
    {
        _Vector2<float> direction;
        _Vector4<float> rotation;
    };
    const Case cases[] = {
        {{1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{5.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{0.0f, 2.0f}, {h, h, 0.0f, 0.0f}},
        {{0.0f, -1.0f}, {-h, h, 0.0f, 0.0f}},
        {{-1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const _Vector4<float> q = MagicParticleManager::DirectionToRotation(c.direction);
        SCOPED_TRACE(testing::Message() << "direction " << c.direction.x << ", " << c.direction.y);
        EXPECT_NEAR(q.x, c.rotation.x, 1e-5f);
        EXPECT_NEAR(q.y, c.rotation.y, 1e-5f);
        EXPECT_NEAR(q.z, c.rotation.z, 1e-5f);
        EXPECT_NEAR(q.w, c.rotation.w, 1e-5f);
    }

    // Add hands the emitter that rotation, its position, and the scale against the layout.
    Effects().Add(AsciiString("hit"), AsciiString("heart_hit"), 13, _Vector3<float>(10.0f, -20.0f, 0.0f),
                  _Vector2<float>(0.0f, 3.0f), 0.5f);
    const Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> emitter = Effects().FindEmitter(AsciiString("hit"));
    ASSERT_TRUE(emitter);
    const _Vector4<float> given = emitter->GetDirection();
    EXPECT_NEAR(given.x, h, 1e-4f);
    EXPECT_NEAR(given.y, h, 1e-4f);
    const _Vector3<float> at = emitter->GetPosition();
    EXPECT_NEAR(at.x, 10.0f, 1e-3f);
    EXPECT_NEAR(at.y, -20.0f, 1e-3f);
    float layout = 1.0f;
    if (Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent())
    {
        const _Vector2<float> scale = ui->GetWorkspaceToViewportScale();
        if (std::isfinite(scale.x) && std::isfinite(scale.y) && std::fmin(scale.x, scale.y) > 0.0f)
            layout = std::fmin(scale.x, scale.y);
    }
    EXPECT_NEAR(emitter->GetScale(), 0.5f * layout, 1e-5f);
    // Setting the scale later takes the value as it is.
    Effects().SetScaleEmitter(AsciiString("hit"), 0.75f);
    EXPECT_NEAR(emitter->GetScale(), 0.75f, 1e-6f);
}

TEST_F(NamedEffects, TheGameLayersDrawWithTheGameCameraAndTheOthersWithTheInterfaces)
{
    Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
    ASSERT_NE(ui, nullptr);
    _Matrix44<float> uiView;
    _Matrix44<float> uiProjection;
    ui->GetViewMatrices(uiView, uiProjection);
    _Matrix44<float> uiViewProjection;
    _Matrix44<float>::Mul44(uiView, uiProjection, uiViewProjection);

    // A camera unlike the interface's: scaled and moved.
    _Matrix44<float> cameraView = _Matrix44<float>::Identity;
    cameraView.m[12] = 7.0f;
    _Matrix44<float> cameraProjection = _Matrix44<float>::Identity;
    cameraProjection.m[0] = 0.01f;
    cameraProjection.m[5] = 0.02f;
    _Matrix44<float> cameraViewProjection;
    _Matrix44<float>::Mul44(cameraView, cameraProjection, cameraViewProjection);
    ASSERT_FALSE(SameMatrix(uiViewProjection, cameraViewProjection));

    for (int layer : {0, 5, 11, 12, 13})
    {
        SCOPED_TRACE(testing::Message() << "layer " << layer);
        MatrixManager& matrices = MatrixManager::m_instance;
        matrices.m_viewStack.Set(cameraView);
        matrices.m_projectionStack.Set(cameraProjection);
        Effects().Draw(layer);
        EXPECT_TRUE(SameMatrix(matrices.m_projectionStack.GetCurrent(),
                               layer >= 12 ? cameraViewProjection : uiViewProjection));
        EXPECT_TRUE(SameMatrix(matrices.m_viewStack.GetCurrent(), _Matrix44<float>::Identity));
    }
}

// The pickups' effects at the pickups' scales in a frame of the game camera: the Cogling's glitter
// in layer 12, drawn inside the frame over what was queued before it (a dark sky) and under what
// comes after (the ground along the bottom), and the heart's and the Cogling's hits over everything
// in layer 13.
TEST_F(NamedEffects, LayersTwelveAndThirteenDrawOverTheRun)
{
    const _Vector2<float> back(std::cos(3.14159265f), std::sin(3.14159265f));
    // The glitter builds up for a second before the hits.
    Effects().Add(AsciiString("coglingSparkle"), AsciiString("cogling_sparkles"), 12,
                  _Vector3<float>(-120.0f, -36.0f, 0.0f), _Vector2<float>(1.0f, 0.0f), 0.35f);
    Update(60);
    Effects().Add(AsciiString("heart"), AsciiString("heart_hit"), 13, _Vector3<float>(0.0f, -40.0f, 0.0f), back,
                  0.5f);
    Effects().Add(AsciiString("cogling"), AsciiString("cogling_hit"), 13, _Vector3<float>(120.0f, -40.0f, 0.0f),
                  back, 0.25f);
    Update(10);

    const Plinth::SmartPtr<Plinth::Texture2D> white = LoadTexture2D("textures/white.tex");
    ASSERT_TRUE(white);
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    sprites->_StartFrame();
    sprites->m_groups[sprites->m_currentGroup].m_matrix = ActorsTest::ActorRunHarness::WindowMatrix();
    Batch* batch = run->game.GetBatch();
    batch->Begin();
    const auto band = [&](float y, float height, Colour colour)
    {
        batch->Add(0, white, _Vector2<float>(0.0f, y), colour, w, height, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                   Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        batch->Draw(0);
    };
    band(0.0f, h, Colour(0xFF202848u));
    MagicParticlesDraw(12);
    band(-h / 4.0f - 40.0f, h / 2.0f, Colour(0xFF503828u));
    sprites->_EndFrame(true, Plinth::DepthRange::Full);
    MagicParticlesDraw(13);
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "named_effects_12_13", c_check), "");
}
} // namespace
