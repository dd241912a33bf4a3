/*
 * Drives the emitter component through UI frames with a sink that logs calls instead of making
 * particles, then compares the log and the last values received. The fixture installs the sink
 * before the screen loads and removes it only after the base teardown, so components destroyed
 * there still reach it. The cases cover direction and layer at the start, hiding and showing, a
 * template change, the limits of scale and opacity, and disabling.
 */
#include "game/screens/components/component_particle_emitter.h"

#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Writes every call into a log and keeps which names run, as the particle kit would.
class RecordingSink : public ParticleEmitterSink
{
public:
    void Add(const AsciiString& name, const AsciiString& templateName, int layer, const _Vector3<float>&,
             const _Vector2<float>& direction, float scale) override
    {
        char line[160];
        // Adding 0.0f turns an exact negative zero into plain zero, which prints without a minus
        // sign.
        std::snprintf(line, sizeof(line), "add %s %s layer %d dir (%.3f, %.3f) scale %.3f", name._GetPtr(),
                      templateName._GetPtr(), layer, direction.x + 0.0f, direction.y + 0.0f, scale);
        log.push_back(line);
        lastDirection = direction;
        lastLayer = layer;
        running = true;
        softStopped = false;
    }
    void StartEmitter(const AsciiString&) override
    {
        log.push_back("start");
        running = true;
        softStopped = false;
    }
    void StopEmitter(const AsciiString&) override
    {
        log.push_back("stop");
        running = false;
        softStopped = false;
    }
    void SoftStopEmitter(const AsciiString&) override
    {
        log.push_back("softstop");
        // Reads running before the next line clears it, so soft-stopping an idle emitter does not
        // make it count as fading.
        softStopped = running;
        running = false;
    }
    void ForceLooping(const AsciiString&, bool loop) override { log.push_back(loop ? "loop" : "noloop"); }
    bool IsEmitterRunning(const AsciiString&, bool includeSoftStop) override
    {
        return running || (includeSoftStop && softStopped);
    }
    // Position, scale and opacity arrive every frame while the emitter is shown; logging them
    // would break the checks that compare the whole log.
    void SetPositionEmitter(const AsciiString&, const _Vector3<float>&) override {}
    void SetScaleEmitter(const AsciiString&, float value) override { scale = value; }
    void SetOpacityEmitter(const AsciiString&, float value) override { opacity = value; }
    void SetLayerEmitter(const AsciiString&, int layer) override { log.push_back("layer " + std::to_string(layer)); }

    std::vector<std::string> log;
    // Names are not told apart: the two flags describe the single emitter a test has alive at a
    // time.
    bool running = false;
    bool softStopped = false;
    _Vector2<float> lastDirection{0.0f, 0.0f};
    // The starting values here and below differ from those the tests expect, so a check cannot
    // pass when no call arrived.
    int lastLayer = -100;
    float scale = -1.0f;
    float opacity = -1.0f;
};

class Emitter : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        ParticleEmitterSink::Set(&sink);
        screen = LoadScreen("ComponentScreen", "Fx");
        // Emitters from Make have layer -1 themselves, so the layer they report is this one.
        screen->SetLayer(3);
    }
    void TearDown() override
    {
        ScreensFixture::TearDown();
        ParticleEmitterSink::Set(nullptr);
    }
    ComponentParticleEmitter* Make(float rotation, bool visible, const char* id = "Sparks")
    {
        auto* emitter = static_cast<ComponentParticleEmitter*>(
            manager.CreateComponent(nullptr, AsciiString("ComponentParticleEmitter"), AsciiString(id)));
        Set(*emitter, "particleEmitterName", AsciiString("sparkle"));
        emitter->SetRotation(ComponentRotation(0, 0, rotation));
        emitter->SetLayer(-1);
        emitter->SetVisible(visible);
        // Attached before loading finishes, because the emitter name is built from the path from
        // the root.
        screen->AddChild(emitter, GameCore::HierarchyChangeReason::Detach);
        emitter->FinishLoading(true);
        return emitter;
    }

    RecordingSink sink;
    ComponentScreenWidget* screen = nullptr;
};

TEST_F(Emitter, ItEmitsAgainstItsRotationOnItsScreensLayer)
{
    struct Case
    {
        float rotation, x, y;
    };
    for (const Case& c : {Case{90.0f, 0.0f, -1.0f}, Case{0.0f, -1.0f, 0.0f}})
    {
        sink.log.clear();
        ComponentParticleEmitter* emitter = Make(c.rotation, true, c.rotation == 0.0f ? "Flat" : "Turned");
        Frame();
        // Asserted rather than expected, since the next lines index the log.
        ASSERT_FALSE(sink.log.empty()) << c.rotation;
        EXPECT_EQ(sink.log[0].rfind("add ", 0), 0u) << sink.log[0];
        EXPECT_NE(sink.log[0].find(" sparkle "), std::string::npos) << sink.log[0];
        EXPECT_EQ(sink.lastLayer, 3);
        EXPECT_NEAR(sink.lastDirection.x, c.x, 1e-5f) << c.rotation;
        EXPECT_NEAR(sink.lastDirection.y, c.y, 1e-5f) << c.rotation;
        // The flush carries out the queued deletion, and the destructor's stop becomes the last
        // entry. That stop also clears the sink's flags; otherwise the next case would log "start"
        // where it expects "add".
        Component* gone = emitter;
        manager.DeleteComponent(gone);
        GameCore::Internal::FlushEntityDeleteQueue();
        EXPECT_EQ(sink.log.back(), "stop");
    }
}

TEST_F(Emitter, HiddenAtItsFirstUpdateItStartsWhenShown)
{
    ComponentParticleEmitter* emitter = Make(0.0f, false);
    Frame();
    EXPECT_TRUE(sink.log.empty());
    // No further frame is needed: the first update has already set m_started, so the visibility
    // change itself adds the emitter.
    emitter->SetVisible(true);
    ASSERT_EQ(sink.log.size(), 1u);
    EXPECT_EQ(sink.log[0].rfind("add ", 0), 0u);
    // Hidden, it fades; shown again, the same emitter restarts.
    emitter->SetVisible(false);
    emitter->SetVisible(true);
    // The first expected entry is copied from the log, so this checks the two later entries and
    // the total count.
    EXPECT_EQ(sink.log, (std::vector<std::string>{sink.log[0], "softstop", "start"}));
    // A new template while hidden stops the old emitter and starts nothing.
    emitter->SetVisible(false);
    sink.log.clear();
    Set(*emitter, "particleEmitterName", AsciiString("smoke"));
    EXPECT_EQ(sink.log, (std::vector<std::string>{"stop"}));
}

TEST_F(Emitter, ScaleZeroAndFullTransparencyKeepTheEmitterRunning)
{
    ComponentParticleEmitter* emitter = Make(0.0f, true);
    emitter->SetScale(_Vector3<float>(0.0f, 0.0f, 1.0f));
    // The top byte is the alpha, so the opacity sent is 0 / 255 = 0.
    emitter->SetColour(Colour(0x00FFFFFFu));
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(sink.scale, 0.000001f);
    EXPECT_FLOAT_EQ(sink.opacity, 0.0f);
    EXPECT_TRUE(sink.running);
    // Disabled, it is cut off at once; the layer follows the component's.
    emitter->SetEnabled(false);
    EXPECT_EQ(sink.log.back(), "stop");
    // Offset 2 on the screen's layer 3 gives 5. A layer change is forwarded even while the
    // component is disabled.
    Set(*emitter, "layerOffset", 2);
    EXPECT_EQ(sink.log.back(), "layer 5");
}
} // namespace
