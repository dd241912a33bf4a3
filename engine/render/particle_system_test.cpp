// The particle wrapper over the kit, on the headless GL context: templates of the content pack's
// particle file, emitter life cycles, layers, the kit's atlas changes in the atlas pixels, and a
// particle layer drawn straight to GL and through a vertex batch layer against one golden image in
// testdata/ (a failed comparison writes <name>_actual.png beside the test log).

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/platform/main_view.h"
#include "engine/platform/particles/ptc_format.h"
#include "engine/render/display_manager.h"
#include "engine/render/magic_particle_atlas_wrapper.h"
#include "engine/render/magic_particle_system.h"
#include "engine/render/matrix_stack.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_batch_layer.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Plinth::IPlinthParticleEmitter;
using Plinth::MagicParticleAtlasWrapper;
using Plinth::MagicParticleSystem;
using Plinth::SmartPtr;

constexpr int c_side = 64;
// The rasteriser and shader precision may move a value by a step or two.
constexpr int c_tolerance = 3;
constexpr float c_frame = 1.0f / 60.0f;
constexpr const char* c_gameFile = "particles/particles.ptc";
constexpr const char* c_fixtureFile = "particles/fixture.ptc";

constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
// Colour channels only: the framebuffer's alpha follows the alpha blend factors, which the direct
// and the batched paths choose differently.
constexpr Plinth::Testing::FrameCheck c_check{
    .width = c_side, .height = c_side, .tolerance = c_tolerance, .colourOnly = true};
using Plinth::Testing::BuiltContentFolder;
using Plinth::Testing::CompareWithGolden;

// A particle that sits still for ten seconds: one per pass, so the image is exactly predictable.
Plinth::Ptc::ParticleType StillParticle(uint16_t image, float size, uint32_t colour, bool intense)
{
    Plinth::Ptc::ParticleType type;
    type.image = image;
    type.intense = intense;
    type.burst = 1;
    type.maxParticles = 1;
    type.lifeMin = type.lifeMax = 10000.0f;
    type.sizeStart = type.sizeEnd = size;
    type.colourStart = type.colourEnd = colour;
    return type;
}

Plinth::Ptc::Emitter FixtureEmitter(const char* name, std::vector<Plinth::Ptc::ParticleType> types)
{
    Plinth::Ptc::Emitter emitter;
    emitter.name = name;
    emitter.duration = 100.0f;
    emitter.types = std::move(types);
    return emitter;
}

// "solid": a hard half-transparent red square, normally blended; "glow": a soft blue disc drawn
// additively.
std::vector<uint8_t> FixtureBytes()
{
    Plinth::Ptc::File file;
    file.images = {{Plinth::Ptc::ImageShape::Square, 0, 16, 0.0f, {}},
                   {Plinth::Ptc::ImageShape::SoftDisc, 0, 32, 0.5f, {}}};
    file.folders = {Plinth::Ptc::Folder{}};
    file.emitters.push_back(FixtureEmitter("solid", {StillParticle(0, 16.0f, 0x80FF2020u, false)}));
    file.emitters.push_back(FixtureEmitter("glow", {StillParticle(1, 20.0f, 0xFF2060FFu, true)}));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Plinth::Ptc::Write(file, bytes, &error)) << error;
    return bytes;
}

class ParticleSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Plinth::Testing::MountBuiltContent(0xD1u);

        char folder[] = "/tmp/particle_system_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_temp = folder;
        ASSERT_EQ(std::system(("mkdir -p " + m_temp + "/particles").c_str()), 0);
        const std::vector<uint8_t> bytes = FixtureBytes();
        std::ofstream(m_temp + "/" + c_fixtureFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_fixtures = new Plinth::FileSystem_Direct();
        m_fixtures->Initialise((m_temp + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_fixtures, 0xD2u, 2);

        Plinth::GLES2ShaderManager* shaders = Plinth::GLES2ShaderManager::GetInstance();
        ASSERT_NE(shaders->LoadProgram("gles1_vertex_unlit", 0, nullptr), nullptr);
        ASSERT_NE(shaders->LoadProgram("gles1_vertex_unlit_notexture", 2, nullptr), nullptr);
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance.SetupOrtho(0.0f, static_cast<float>(c_side), 0.0f,
                                             static_cast<float>(c_side), -1.0f, 1.0f, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, c_side, c_side);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }

    void TearDown() override
    {
        m_system.reset();
        Plinth::GLES2ShaderManager::GetInstance()->ClearPrograms();
        FileManager::GetInstance()->RemoveSystem(m_fixtures);
        FileManager::GetInstance()->RemoveSystem(m_content);
        if (!m_temp.empty())
        {
            EXPECT_EQ(std::system(("rm -rf " + m_temp).c_str()), 0);
        }
    }

    // The game's set-up: 14 layers, 2048 particles per atlas buffer, 1024 x 1024 atlases.
    MagicParticleSystem& InitGameSystem()
    {
        m_system = std::make_unique<MagicParticleSystem>();
        EXPECT_TRUE(m_system->Init(c_gameFile, 14, 2048, 1024, 1024, 1, 1.0f, 0.5f));
        m_system->SetSystemOrientation(MagicParticleSystem::ORIENTATION_PLANE_XY);
        return *m_system;
    }

    MagicParticleSystem& InitFixtureSystem()
    {
        m_system = std::make_unique<MagicParticleSystem>();
        EXPECT_TRUE(m_system->Init(c_fixtureFile, 2, 64, 128, 128, 1, 1.0f, 0.5f));
        return *m_system;
    }

    // One frame: advance, then draw every layer into a fresh batch; answers the vertices drawn.
    int Frame(MagicParticleSystem& system, void* tag = nullptr)
    {
        system.Update(c_frame);
        return DrawnVertices(system, tag);
    }

    int DrawnVertices(MagicParticleSystem& system, void* tag = nullptr)
    {
        Plinth::VertBatch_GLES2& batch = Batch();
        batch.Clear();
        int vertices = 0;
        for (uint32_t layer = 0; layer < system.GetLayerCount(); ++layer)
        {
            const int before = batch.GetVertexCount();
            system.Render(layer, _Matrix44<float>::Identity, batch.GetLayer(0), tag);
            vertices += batch.GetVertexCount() - before;
        }
        batch.GetLayer(0)->Clear();
        return vertices;
    }

    Plinth::VertBatch_GLES2& Batch()
    {
        if (!m_batch)
        {
            m_batch = std::make_unique<Plinth::VertBatch_GLES2>(256, 256, 20000, 1, 0);
            m_batch->SetNumLayers(1);
        }
        return *m_batch;
    }

    // The kit numbers atlases on from one layout to the next, so the only atlas is found by search.
    MagicParticleAtlasWrapper* OnlyAtlas(int& index) const
    {
        MagicParticleAtlasWrapper* found = nullptr;
        int count = 0;
        for (int i = 0; i < 1024; ++i)
        {
            if (MagicParticleAtlasWrapper* atlas = m_system->GetAtlas(i))
            {
                found = atlas;
                index = i;
                ++count;
            }
        }
        return count == 1 ? found : nullptr;
    }

    bool IsLive(const SmartPtr<IPlinthParticleEmitter>& emitter) const
    {
        for (const SmartPtr<IPlinthParticleEmitter>& live : m_system->GetEmitters())
        {
            if (live == emitter)
                return true;
        }
        return false;
    }

    std::unique_ptr<Plinth::VertBatch_GLES2> m_batch;
    std::unique_ptr<MagicParticleSystem> m_system;
    Plinth::FileSystem_Direct* m_content = nullptr;
    Plinth::FileSystem_Direct* m_fixtures = nullptr;
    std::string m_temp;
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(ParticleSystem, LoadsEveryEmitterOfTheFileAsANamedTemplate)
{
    MagicParticleSystem& system = InitGameSystem();
    ASSERT_EQ(system.GetNumEmitterTemplates(), 6u);
    std::set<std::string> names;
    for (uint32_t i = 0; i < system.GetNumEmitterTemplates(); ++i)
    {
        const Plinth::AsciiString name = system.GetEmitterTemplateName(i);
        SmartPtr<IPlinthParticleEmitter> byIndex = system.GetEmitterTemplate(i);
        ASSERT_TRUE(byIndex);
        EXPECT_EQ(std::string(byIndex->GetName()), name._GetPtr());
        EXPECT_EQ(system.GetEmitterTemplate(name), byIndex);
        names.insert(name._GetPtr());
    }
    // Emitters in nested folders ("game/hits", "demo/fixed_step") are found as well as top-level ones.
    EXPECT_EQ(names, (std::set<std::string>{"heart_hit", "cogling_hit", "cogling_sparkles", "torch",
                                            "fountain", "delayed_flash"}));
    EXPECT_FALSE(system.GetEmitterTemplate(6u));
    EXPECT_TRUE(system.GetEmitterTemplateName(6u).IsEmpty());
    EXPECT_FALSE(system.GetEmitterTemplate(Plinth::AsciiString("no_such_effect")));

    EXPECT_FALSE(system.CreateEmitter("no_such_effect", 0));
    EXPECT_FALSE(system.CreateEmitter("heart_hit", 14)) << "layer 14 of a 14-layer system";
    SmartPtr<IPlinthParticleEmitter> top = system.CreateEmitter("heart_hit", 13);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    EXPECT_EQ(top->GetDrawLayer(), 13u);
    EXPECT_EQ(system.GetLayerSize(13), 1u);
    // Templates are never drawn: nothing but the created emitter is live.
    EXPECT_EQ(system.GetEmitters().size(), 1u);

    // The kit laid every image out in one atlas, whose texture now exists.
    int index = -1;
    ASSERT_NE(OnlyAtlas(index), nullptr);
    EXPECT_TRUE(OnlyAtlas(index)->GetTexture());
}

TEST_F(ParticleSystem, AFileThatCannotBeOpenedLeavesNoTemplates)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> held = system.CreateEmitter("cogling_sparkles", 0);
    ASSERT_TRUE(held);
    EXPECT_FALSE(system.Init("particles/missing.ptc", 14, 2048, 1024, 1024, 1, 1.0f, 0.5f));
    EXPECT_EQ(system.GetNumEmitterTemplates(), 0u);
    EXPECT_TRUE(system.GetEmitters().empty());
    EXPECT_FALSE(system.CreateEmitter("cogling_sparkles", 0));
    // The emitter still held by its owner was detached: setting it running again reaches no system.
    held->SetState(IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    held->SetState(IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    EXPECT_TRUE(system.GetEmitters().empty());
}

TEST_F(ParticleSystem, HeartHitPlaysToItsEndAndIsReleasedThenRestartsWhenSetRunning)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> heart = system.CreateEmitter("heart_hit", 3);
    ASSERT_TRUE(heart);
    heart->SetPosition(_Vector3<float>(240.0f, 160.0f, 0.0f));
    EXPECT_EQ(heart->GetPosition().x, 240.0f);

    int framesRunning = 0;
    int mostVertices = 0;
    while (heart->GetState() == IPlinthParticleEmitter::PARTICLE_STATE_RUNNING && framesRunning < 600)
    {
        ASSERT_TRUE(IsLive(heart)) << "released while still running, frame " << framesRunning;
        mostVertices = std::max(mostVertices, Frame(system));
        ++framesRunning;
    }
    // Its longest particles live 650 ms: the effect is over within a second.
    EXPECT_EQ(heart->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    EXPECT_GT(framesRunning, 20);
    EXPECT_LE(framesRunning, 60);
    EXPECT_GE(mostVertices, 4 * 25) << "a burst of 24 sparks and a ring";
    // Released by the update that saw it stop; the owner's reference keeps it alive.
    EXPECT_FALSE(IsLive(heart));
    EXPECT_EQ(system.GetLayerSize(3), 0u);
    EXPECT_EQ(Frame(system), 0);

    heart->SetState(IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    EXPECT_TRUE(IsLive(heart));
    EXPECT_EQ(system.GetLayerSize(3), 1u);
    EXPECT_GT(Frame(system), 0) << "restarted with a new burst";
}

TEST_F(ParticleSystem, StoppedEmittersLeaveAtTheNextUpdate)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> a = system.CreateEmitter("cogling_sparkles", 0);
    SmartPtr<IPlinthParticleEmitter> b = system.CreateEmitter("torch", 5);
    SmartPtr<IPlinthParticleEmitter> c = system.CreateEmitter("torch", 5);
    ASSERT_TRUE(a && b && c);
    for (int i = 0; i < 10; ++i)
        Frame(system);

    c->SetState(IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    EXPECT_TRUE(IsLive(c));
    Frame(system);
    EXPECT_FALSE(IsLive(c));
    EXPECT_TRUE(IsLive(a) && IsLive(b));

    system.StopAllEmitters();
    EXPECT_EQ(a->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    EXPECT_EQ(b->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    EXPECT_EQ(system.GetEmitters().size(), 2u);
    system.Update(c_frame);
    EXPECT_TRUE(system.GetEmitters().empty());
    EXPECT_EQ(system.GetLayerSize(0) + system.GetLayerSize(5), 0u);

    // An emitter the owner let go of is deleted when the system releases it; the record of created
    // emitters does not keep growing with the effects ever played.
    for (int i = 0; i < 50; ++i)
    {
        system.CreateEmitter("heart_hit", 1)->SetState(IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
        system.Update(c_frame);
    }
    EXPECT_LE(system.GetCreatedCount(), 4u);
}

// What the reserve holds is what effects take, and they give it back when they end: started,
// moved between layers, stopped, restarted and ended over and over, effects of as many at once as
// were reserved make no allocation. An emitter an owner still holds is never handed out again.
TEST_F(ParticleSystem, ReservedEffectsPlayAgainAndAgainWithoutAllocating)
{
    MagicParticleSystem& system = InitGameSystem();
    system.ReserveEffects(2);
    struct Start
    {
        const char* name;
        uint32_t layer;
        uint32_t movedTo;
    };
    const Start starts[] = {
        {"heart_hit", 13, 13},
        {"heart_hit", 13, 2},
        {"cogling_hit", 12, 13},
        {"cogling_sparkles", 12, 12},
    };
    const uint64_t before = Plinth::Linux::GetThreadHeapAllocationCount();
    for (int round = 0; round < 5; ++round)
    {
        for (const Start& start : starts)
        {
            SmartPtr<IPlinthParticleEmitter> emitter = system.CreateEmitter(start.name, start.layer);
            ASSERT_TRUE(emitter) << start.name;
            emitter->SetPosition(_Vector3<float>(10.0f * static_cast<float>(round), 0.0f, 0.0f));
            system.ModifyEmitterDrawLayer(emitter, start.movedTo);
        }
        for (int frame = 0; frame < 20; ++frame)
            system.Update(c_frame);
        // The looping glitter ends only when stopped; the stopped one is set going once more first.
        system.StopAllEmitters();
        SmartPtr<IPlinthParticleEmitter> again = system.GetEmitters().front();
        again->SetState(IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
        again.Clear();
        for (int frame = 0; frame < 60 && !system.GetEmitters().empty(); ++frame)
            system.Update(c_frame);
        system.StopAllEmitters();
        system.Update(c_frame);
        ASSERT_TRUE(system.GetEmitters().empty()) << "round " << round;
    }
    EXPECT_EQ(Plinth::Linux::GetThreadHeapAllocationCount() - before, 0u);
    EXPECT_EQ(system.GetCreatedCount(), 0u);

    // Held past its end, an emitter stays its owner's: the next effect is another one, and the
    // held one still starts again when set running.
    SmartPtr<IPlinthParticleEmitter> held = system.CreateEmitter("heart_hit", 3);
    for (int frame = 0; frame < 60 && IsLive(held); ++frame)
        system.Update(c_frame);
    ASSERT_FALSE(IsLive(held));
    SmartPtr<IPlinthParticleEmitter> next = system.CreateEmitter("heart_hit", 3);
    EXPECT_NE(next.GetPtr(), held.GetPtr());
    EXPECT_EQ(held->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    held->SetState(IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    EXPECT_TRUE(IsLive(held) && IsLive(next));
    EXPECT_EQ(system.GetLayerSize(3), 2u);
    // Effects beyond the reserve still play, on storage of their own (which the counter sees).
    std::vector<SmartPtr<IPlinthParticleEmitter>> many;
    many.reserve(12);
    const uint64_t beyond = Plinth::Linux::GetThreadHeapAllocationCount();
    for (int i = 0; i < 12; ++i)
        many.push_back(system.CreateEmitter("torch", 5));
    EXPECT_GT(Plinth::Linux::GetThreadHeapAllocationCount(), beyond);
    EXPECT_EQ(system.GetLayerSize(5), 12u);
    EXPECT_GT(Frame(system), 0);
}

TEST_F(ParticleSystem, SoftStopEndsAfterElevenEmptyDraws)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> torch = system.CreateEmitter("torch", 2);
    ASSERT_TRUE(torch);
    for (int i = 0; i < 30; ++i)
        Frame(system);
    ASSERT_GT(DrawnVertices(system), 0);

    torch->SetState(IPlinthParticleEmitter::PARTICLE_STATE_SOFT_STOPPING);
    // The kit forgets its atlas layout: the flames still live, but no list has anything to draw.
    Magic_ClearTextures();
    for (int draw = 1; draw <= 11; ++draw)
    {
        system.Update(c_frame);
        ASSERT_EQ(torch->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_SOFT_STOPPING) << "draw " << draw;
        EXPECT_EQ(DrawnVertices(system), 0);
    }
    system.Update(c_frame);
    EXPECT_EQ(torch->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    EXPECT_FALSE(IsLive(torch));
}

TEST_F(ParticleSystem, SoftStopLetsTheLiveParticlesPlayOut)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> torch = system.CreateEmitter("torch", 0);
    ASSERT_TRUE(torch);
    for (int i = 0; i < 60; ++i)
        Frame(system);
    torch->SetState(IPlinthParticleEmitter::PARTICLE_STATE_SOFT_STOPPING);
    int previous = DrawnVertices(system);
    EXPECT_GT(previous, 0);
    int frames = 0;
    while (IsLive(torch) && frames < 120)
    {
        const int now = Frame(system);
        EXPECT_LE(now, previous) << "no new particles while soft-stopping, frame " << frames;
        previous = now;
        ++frames;
    }
    // A torch particle lives at most 900 ms.
    EXPECT_FALSE(IsLive(torch));
    EXPECT_LE(frames, 60);
}

TEST_F(ParticleSystem, AnInterruptedEmitterEndsWithItsPassAndRunningClearsTheInterrupt)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> sparkles = system.CreateEmitter("cogling_sparkles", 0);
    SmartPtr<IPlinthParticleEmitter> other = system.CreateEmitter("cogling_sparkles", 0);
    ASSERT_TRUE(sparkles && other);
    // Templates play once unless their owner asks for the file's looping.
    sparkles->ForceLooping(true);
    other->ForceLooping(true);
    for (int i = 0; i < 20; ++i)
        Frame(system);

    // Interrupted and set running again before the pass ends: the emitter goes on where it was.
    other->SetState(IPlinthParticleEmitter::PARTICLE_STATE_INTERRUPTED);
    Frame(system);
    other->SetState(IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
    EXPECT_GT(Frame(system), 0);

    sparkles->SetState(IPlinthParticleEmitter::PARTICLE_STATE_INTERRUPTED);
    int frames = 0;
    while (IsLive(sparkles) && frames < 300)
    {
        Frame(system);
        ++frames;
    }
    // The looping sparkles end after their one-second pass and the last particle (900 ms).
    EXPECT_EQ(sparkles->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
    EXPECT_FALSE(IsLive(sparkles));
    EXPECT_LE(frames, 120);
    EXPECT_TRUE(IsLive(other)) << "the cleared interrupt keeps it looping";
    EXPECT_EQ(other->GetState(), IPlinthParticleEmitter::PARTICLE_STATE_RUNNING);
}

TEST_F(ParticleSystem, PositionAndDirectionAreCachedUntilAnUpdateMayMoveThem)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> torch = system.CreateEmitter("torch", 0);
    ASSERT_TRUE(torch);
    // Before anything is set the values come from the kit.
    EXPECT_EQ(torch->GetDirection().w, 1.0f);
    // The kit normalises the quaternion it is given; the cache answers the value as set until an
    // update marks it stale, and then the kit's.
    torch->SetDirection(_Vector4<float>(0.0f, 0.0f, 2.0f, 0.0f));
    torch->SetPosition(_Vector3<float>(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(torch->GetDirection().z, 2.0f);
    system.Update(c_frame);
    EXPECT_EQ(torch->GetDirection().z, 1.0f);
    EXPECT_EQ(torch->GetPosition().y, 6.0f);

    torch->SetScale(2.5f);
    EXPECT_EQ(torch->GetScale(), 2.5f);
    torch->SetParticleCountScale(0.5f);
    EXPECT_EQ(torch->GetParticleCountScale(), 0.5f);
    torch->SetOpacity(0.25f);
    EXPECT_EQ(torch->GetOpacity(), 0.25f);
    EXPECT_EQ(
        Magic_GetDiagramFactor(static_cast<Plinth::MagicParticleEmitter*>(torch.GetPtr())->GetKitEmitter(), 1,
                               MagicDiagram_Opacity),
        0.25f)
        << "every particle type";
    EXPECT_EQ(std::string(torch->GetName()), "torch");
}

TEST_F(ParticleSystem, TheSystemOrientationReachesEmittersMadeFromTheTemplates)
{
    MagicParticleSystem& system = InitFixtureSystem();
    // A view turned by 30 degrees about Z: camera-facing quads turn with it, quads in the XY plane
    // stay square to the axes.
    _Matrix44<float> view = _Matrix44<float>::Identity;
    const float c = std::cos(0.5235988f);
    const float s = std::sin(0.5235988f);
    view.m[0] = c;
    view.m[1] = s;
    view.m[4] = -s;
    view.m[5] = c;
    auto firstEdge = [&](MagicParticleSystem::PlinthParticleSystemOrientations orientation)
    {
        system.SetSystemOrientation(orientation);
        SmartPtr<IPlinthParticleEmitter> solid = system.CreateEmitter("solid", 0);
        system.Update(c_frame);
        system.Render(0, view, Batch().GetLayer(0), nullptr);
        Batch().GetLayer(0)->Clear();
        Batch().Clear();
        std::vector<Plinth::ExtractParticleData> particles;
        system.CaptureRenderData(solid, particles);
        solid->SetState(IPlinthParticleEmitter::PARTICLE_STATE_STOPPED);
        system.Update(c_frame);
        const MagicVertex* corners = particles.empty() ? nullptr : particles[0].m_vertexes.corners;
        return corners != nullptr ? corners[1].y - corners[0].y : -1000.0f;
    };
    EXPECT_NEAR(firstEdge(MagicParticleSystem::ORIENTATION_PLANE_XY), 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(firstEdge(MagicParticleSystem::ORIENTATION_CAMERA)), 16.0f * s, 1e-3f);
}

TEST_F(ParticleSystem, LayersFilterTagsAndPausing)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> torch = system.CreateEmitter("torch", 4);
    SmartPtr<IPlinthParticleEmitter> sparkles = system.CreateEmitter("cogling_sparkles", 4);
    ASSERT_TRUE(torch && sparkles);
    for (int i = 0; i < 30; ++i)
        system.Update(c_frame);

    auto layerVertices = [&](uint32_t layer, void* tag)
    {
        Plinth::VertBatch_GLES2& batch = Batch();
        batch.Clear();
        system.Render(layer, _Matrix44<float>::Identity, batch.GetLayer(0), tag);
        const int vertices = batch.GetVertexCount();
        batch.GetLayer(0)->Clear();
        return vertices;
    };
    const int both = layerVertices(4, nullptr);
    system.ModifyEmitterDrawLayer(torch, 7);
    EXPECT_EQ(torch->GetDrawLayer(), 7u);
    EXPECT_EQ(system.GetLayerSize(4), 1u);
    EXPECT_EQ(system.GetLayerSize(7), 1u);
    const int torchAlone = layerVertices(7, nullptr);
    const int sparklesAlone = layerVertices(4, nullptr);
    EXPECT_GT(torchAlone, 0);
    EXPECT_GT(sparklesAlone, 0);
    EXPECT_EQ(torchAlone + sparklesAlone, both);
    // A layer that does not exist is refused; the emitter stays where it was.
    system.ModifyEmitterDrawLayer(torch, 14);
    EXPECT_EQ(torch->GetDrawLayer(), 7u);

    int tag = 0;
    system.ModifyEmitterDrawLayer(torch, 4);
    torch->SetRenderFilterTag(&tag);
    EXPECT_EQ(layerVertices(4, &tag), torchAlone);
    EXPECT_EQ(layerVertices(4, nullptr), both);

    // Paused: frozen (the same particles after updates) and not drawn.
    torch->SetPaused(true);
    std::vector<Plinth::ExtractParticleData> frozen;
    system.CaptureRenderData(torch, frozen);
    for (int i = 0; i < 10; ++i)
        system.Update(c_frame);
    std::vector<Plinth::ExtractParticleData> later;
    system.CaptureRenderData(torch, later);
    ASSERT_EQ(frozen.size(), later.size());
    ASSERT_FALSE(frozen.empty());
    EXPECT_EQ(std::memcmp(&frozen[0].m_vertexes, &later[0].m_vertexes, sizeof(MagicParticleVertexRecord)), 0);
    int index = -1;
    ASSERT_NE(OnlyAtlas(index), nullptr);
    EXPECT_EQ(frozen[0].m_atlas, index);
    EXPECT_EQ(layerVertices(4, &tag), 0);
    torch->SetPaused(false);
    system.Update(c_frame);
    later.clear();
    system.CaptureRenderData(torch, later);
    EXPECT_NE(std::memcmp(&frozen[0].m_vertexes, &later[0].m_vertexes, sizeof(MagicParticleVertexRecord)), 0);
}

TEST_F(ParticleSystem, TheKitsAtlasChangesReachTheMemoryBlock)
{
    InitGameSystem();
    int index = -1;
    MagicParticleAtlasWrapper* atlas = OnlyAtlas(index);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->m_width, 1024);
    EXPECT_EQ(atlas->m_height, 1024);
    ASSERT_NE(atlas->GetPixels(), nullptr);
    const uint8_t* pixels = atlas->GetPixels();

    // The same layout laid out again, its changes read here rather than by the system: every image
    // lies in its rectangle of the atlas, and every pixel outside the rectangles is zero.
    ASSERT_EQ(Magic_CreateAtlases(1024, 1024, 1, 0.5f), Magic_Success);
    std::vector<uint8_t> covered(1024u * 1024u, 0);
    int loads = 0;
    MagicAtlasChangeRecord change;
    for (int guard = 0; guard < 1000 && Magic_GetNextAtlasChange(&change) == Magic_Success; ++guard)
    {
        if (change.type != MagicAtlasChange_Load)
            continue;
        ++loads;
        ASSERT_NE(change.pixels, nullptr);
        ASSERT_EQ(change.length, static_cast<unsigned>(change.width * change.height * 4));
        for (int row = 0; row < change.height; ++row)
        {
            const size_t at = (static_cast<size_t>(change.y + row) * 1024 + change.x) * 4;
            ASSERT_EQ(std::memcmp(pixels + at, change.pixels + static_cast<size_t>(row) * change.width * 4,
                                  static_cast<size_t>(change.width) * 4),
                      0)
                << "image " << loads << " row " << row;
            std::fill_n(&covered[at / 4], change.width, 1);
        }
    }
    EXPECT_EQ(loads, 6) << "one image per image line of the particle file";
    size_t strayBytes = 0;
    for (size_t i = 0; i < covered.size(); ++i)
    {
        if (covered[i] == 0)
            strayBytes += (pixels[i * 4] | pixels[i * 4 + 1] | pixels[i * 4 + 2] | pixels[i * 4 + 3]) != 0;
    }
    EXPECT_EQ(strayBytes, 0u);

    // The texture source serves exactly the wrapper's buffer.
    SmartPtr<Plinth::TextureSource> source(atlas->GetTextureSource());
    Plinth::TextureSource::AutoLock lock(source);
    ASSERT_TRUE(lock);
    uint32_t size = 0;
    EXPECT_EQ(lock->GetLayer(0, 0, size), pixels);
    EXPECT_EQ(size, 1024u * 1024u * 4u);
    EXPECT_EQ(lock->m_dataInfo.m_width, 1024);
    EXPECT_EQ(std::string(source->Debug_ToString()), "MagicParticlesAtlas");
}

// A particle image named by file: the kit names the file instead of drawing pixels, and the
// installed opener decodes it (a PNG here) into the image's rectangle of the atlas.
TEST_F(ParticleSystem, AFileImageIsDecodedFromItsFileIntoTheAtlas)
{
    constexpr int side = 8;
    std::vector<uint8_t> picture(side * side * 4);
    for (int i = 0; i < side * side; ++i)
    {
        picture[static_cast<size_t>(i) * 4 + 0] = static_cast<uint8_t>(i * 3);
        picture[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>(255 - i);
        picture[static_cast<size_t>(i) * 4 + 2] = static_cast<uint8_t>(i % 7 * 30);
        picture[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(128 + i);
    }
    std::string error;
    ASSERT_TRUE(Plinth::Linux::WritePngRGBA(m_temp + "/particles/ember.png", picture.data(), side, side, &error))
        << error;
    Plinth::Ptc::File file;
    Plinth::Ptc::Image image;
    image.shape = Plinth::Ptc::ImageShape::File;
    image.file = "particles/ember.png";
    image.size = side;
    image.parameter = 0.0f;
    file.images = {image};
    file.folders = {Plinth::Ptc::Folder{}};
    file.emitters.push_back(FixtureEmitter("ember", {StillParticle(0, 8.0f, 0xFFFFFFFFu, false)}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Plinth::Ptc::Write(file, bytes, &error)) << error;
    std::ofstream(m_temp + "/particles/embers.ptc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const Plinth::MagicParticleImageOpener before = Plinth::GetMagicParticleImageOpener();
    Plinth::SetMagicParticleImageOpener(&Plinth::OpenMagicParticleImageFile);
    m_system = std::make_unique<MagicParticleSystem>();
    ASSERT_TRUE(m_system->Init("particles/embers.ptc", 2, 64, 64, 64, 1, 1.0f, 0.5f));
    int index = -1;
    MagicParticleAtlasWrapper* atlas = OnlyAtlas(index);
    ASSERT_NE(atlas, nullptr);

    // The same layout again, read here: one load, naming the file and carrying no pixels.
    ASSERT_EQ(Magic_CreateAtlases(64, 64, 1, 0.5f), Magic_Success);
    MagicAtlasChangeRecord change;
    int loads = 0;
    for (int guard = 0; guard < 100 && Magic_GetNextAtlasChange(&change) == Magic_Success; ++guard)
    {
        if (change.type != MagicAtlasChange_Load)
            continue;
        ++loads;
        ASSERT_NE(change.file, nullptr);
        EXPECT_STREQ(change.file, "particles/ember.png");
        EXPECT_EQ(change.pixels, nullptr);
        ASSERT_EQ(change.width, side);
        ASSERT_EQ(change.height, side);
        const uint8_t* pixels = atlas->GetPixels();
        for (int row = 0; row < side; ++row)
        {
            const size_t at = (static_cast<size_t>(change.y + row) * 64 + static_cast<size_t>(change.x)) * 4;
            EXPECT_EQ(std::memcmp(pixels + at, picture.data() + static_cast<size_t>(row) * side * 4, side * 4), 0)
                << "row " << row;
        }
    }
    EXPECT_EQ(loads, 1);
    Plinth::SetMagicParticleImageOpener(before);

    // Names from particle files stay inside the content.
    for (const char* name : {"../particles/ember.png", "/etc/passwd", "c:/x.png", ""})
        EXPECT_FALSE(Plinth::OpenMagicParticleImageFile(name)) << name;
    EXPECT_TRUE(Plinth::OpenMagicParticleImageFile("particles/ember.png"));
}

// Loads and cleans with rectangles inside, across and outside the atlas edges, and images shorter
// than their rectangle: only the part inside both the atlas and the image is written.
TEST_F(ParticleSystem, AtlasLoadsAndCleansAreClampedToTheAtlasAndTheImage)
{
    constexpr int side = 16;
    struct Case
    {
        const char* what;
        int x, y, width, height;
        unsigned lengthRows; // rows the image really holds
    };
    const Case cases[] = {
        {"inside", 2, 3, 4, 5, 5},
        {"across the right and bottom edges", 12, 13, 8, 8, 8},
        {"across the left and top edges", -3, -2, 6, 5, 5},
        {"wholly outside", 20, 2, 4, 4, 4},
        {"an image shorter than its rectangle", 1, 1, 4, 6, 2},
        {"negative size", 4, 4, -4, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MagicParticleAtlasWrapper atlas(side, side, 8, nullptr);
        EXPECT_FALSE(atlas.GetTexture()) << "no texture before the first change";
        const size_t width = static_cast<size_t>(std::max(c.width, 0));
        std::vector<uint8_t> image(width * c.lengthRows * 4);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(1 + i % 251);
        MagicAtlasChangeRecord change;
        change.type = MagicAtlasChange_Load;
        change.x = c.x;
        change.y = c.y;
        change.width = c.width;
        change.height = c.height;
        change.pixels = image.data();
        change.length = static_cast<unsigned>(image.size());
        atlas.LoadTexture(&change);
        EXPECT_TRUE(atlas.GetTexture());

        const uint8_t* pixels = atlas.GetPixels();
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                const int ix = x - c.x;
                const int iy = y - c.y;
                const bool covered = ix >= 0 && ix < c.width && iy >= 0 && iy < c.height &&
                                     static_cast<unsigned>(iy) < c.lengthRows;
                for (int k = 0; k < 4; ++k)
                {
                    const uint8_t expected =
                        covered ? image[(static_cast<size_t>(iy) * width + ix) * 4 + k] : 0;
                    ASSERT_EQ(pixels[(y * side + x) * 4 + k], expected) << "pixel " << x << ", " << y;
                }
            }
        }

        // Cleaning the same rectangle zeroes exactly its rows, leaving a marked border as it was.
        std::vector<uint8_t> marked(pixels, pixels + side * side * 4);
        change.type = MagicAtlasChange_Clean;
        change.pixels = nullptr;
        change.length = 0;
        MagicAtlasChangeRecord fill = change;
        fill.type = MagicAtlasChange_Load;
        fill.x = 0;
        fill.y = 0;
        fill.width = side;
        fill.height = side;
        std::vector<uint8_t> full(side * side * 4, 0xEE);
        fill.pixels = full.data();
        fill.length = static_cast<unsigned>(full.size());
        atlas.LoadTexture(&fill);
        atlas.CleanRectangle(&change);
        pixels = atlas.GetPixels();
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                ASSERT_EQ(pixels[(y * side + x) * 4 + 3], inside ? 0 : 0xEE) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST_F(ParticleSystem, QuadsBeyondTheCapacityAreDroppedAndListsGoToTheirSubLayer)
{
    MagicParticleAtlasWrapper atlas(16, 16, 4, nullptr);
    std::vector<uint8_t> white(16 * 16 * 4, 0xFF);
    MagicAtlasChangeRecord change;
    change.type = MagicAtlasChange_Load;
    change.width = 16;
    change.height = 16;
    change.pixels = white.data();
    change.length = static_cast<unsigned>(white.size());
    atlas.LoadTexture(&change);

    MagicParticleVertexRecord particle{};
    for (int corner = 0; corner < 4; ++corner)
        particle.corners[corner] = MagicVertex{float(corner), float(corner * 2), 0.5f, 0.25f, 0.75f};
    particle.colour = 0x80402010u;
    for (int i = 0; i < 5; ++i)
        atlas.Draw(&particle);
    const Plinth::MagicParticlesBuffer& buffer = atlas.GetParticleBuffer();
    EXPECT_EQ(buffer.m_queuedQuads, 4u) << "a list of capacity + 1 particles keeps capacity quads";
    const Plinth::VertBatchVertex& v = buffer.m_vertices[2];
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 4.0f);
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.75f);
    // The packed colour's bytes, not normalised.
    EXPECT_EQ(v.r, 64.0f);
    EXPECT_EQ(v.g, 32.0f);
    EXPECT_EQ(v.b, 16.0f);
    EXPECT_EQ(v.a, 128.0f);

    Plinth::VertBatch_GLES2& batch = Batch();
    Plinth::VertBatchLayer* layer = batch.GetLayer(0);
    atlas.EndDrawParticlesVertBatchLayer(layer, false);
    EXPECT_EQ(buffer.m_queuedQuads, 0u);
    atlas.Draw(&particle);
    atlas.EndDrawParticlesVertBatchLayer(layer, true);
    EXPECT_EQ(batch.GetVertexCount(), 20);
    ASSERT_EQ(layer->GetDrawCalls().size(), 2u);
    const auto& normal = layer->GetDrawCalls()[0];
    const auto& intense = layer->GetDrawCalls()[1];
    EXPECT_EQ(normal.m_blendMode, Plinth::VERTBATCH_BLEND_ALPHA);
    EXPECT_EQ(normal.m_subLayer, 0);
    EXPECT_EQ(normal.m_indices.size(), 24u);
    EXPECT_EQ(intense.m_blendMode, Plinth::VERTBATCH_BLEND_ADDITIVE);
    EXPECT_EQ(intense.m_subLayer, 1);
    EXPECT_EQ(normal.m_textureContainer->GetTexture(), atlas.GetTexture());
    layer->Clear();
    batch.Clear();

    // Straight to GL: an intense list blends additively, a normal one by source alpha.
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    atlas.Draw(&particle);
    atlas.EndDrawParticles(true);
    EXPECT_EQ(display->GetSrcBlend(), Plinth::DisplayManager::BLEND_SRC_ALPHA);
    EXPECT_EQ(display->GetDestBlend(), Plinth::DisplayManager::BLEND_ONE);
    atlas.Draw(&particle);
    atlas.EndDrawParticles(false);
    EXPECT_EQ(display->GetDestBlend(), Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(buffer.m_queuedQuads, 0u);
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleSystem, TheIndexPatternSurvivesADeviceReset)
{
    Plinth::MagicParticlesBuffer buffer(3);
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8};
    EXPECT_EQ(buffer.m_indices, expected);
    EXPECT_EQ(buffer.m_vertices.size(), 12u);
    EXPECT_NE(buffer.m_indexBuffer, 0u);
    EXPECT_NE(buffer.m_vertexBuffer, 0u);
    buffer.DeviceLost(nullptr);
    EXPECT_EQ(buffer.m_indexBuffer, 0u);
    EXPECT_EQ(buffer.m_vertexBuffer, 0u);
    buffer.DeviceReset(nullptr);
    EXPECT_EQ(buffer.m_indices, expected);
    EXPECT_NE(buffer.m_indexBuffer, 0u);
    EXPECT_TRUE(glIsBuffer(buffer.m_indexBuffer));
    // 16-bit indices reach 16384 quads at most.
    EXPECT_EQ(Plinth::MagicParticlesBuffer(20000).GetCapacity(), Plinth::MagicParticlesBuffer::c_maxCapacity);
}

TEST_F(ParticleSystem, AFlushedAtlasKeepsItsTextureAndIgnoresLaterChanges)
{
    MagicParticleSystem& system = InitGameSystem();
    SmartPtr<IPlinthParticleEmitter> torch = system.CreateEmitter("torch", 0);
    for (int i = 0; i < 10; ++i)
        system.Update(c_frame);
    int index = -1;
    MagicParticleAtlasWrapper* atlas = OnlyAtlas(index);
    ASSERT_NE(atlas, nullptr);
    SmartPtr<Plinth::Texture> texture = atlas->GetTexture();
    SmartPtr<Plinth::MemoryBlockTextureSource> source = atlas->GetTextureSource();
    system.FlushAtlas();
    EXPECT_EQ(atlas->GetPixels(), nullptr);
    EXPECT_FALSE(atlas->GetTextureSource());
    EXPECT_EQ(atlas->GetTexture(), texture);
    // The source the texture still holds no longer points into the freed buffer.
    {
        Plinth::TextureSource::AutoLock lock{SmartPtr<Plinth::TextureSource>(source)};
        EXPECT_FALSE(lock);
    }
    std::vector<uint8_t> image(4 * 4 * 4, 0xFF);
    MagicAtlasChangeRecord change;
    change.type = MagicAtlasChange_Load;
    change.width = 4;
    change.height = 4;
    change.pixels = image.data();
    change.length = static_cast<unsigned>(image.size());
    atlas->LoadTexture(&change);
    atlas->CleanRectangle(&change);
    EXPECT_EQ(atlas->GetTexture(), texture);
    EXPECT_GT(Frame(system), 0) << "still drawn from the uploaded texture";
}

// Two hard red squares normally blended and a soft blue disc added, over grey: drawn straight to GL
// and through a vertex batch layer, both against the same golden image. Expected by hand: a square's
// inside is (159, 48, 48) (half of red over the grey 64), the disc's centre (96, 160, 255).
TEST_F(ParticleSystem, AParticleLayerMatchesItsGoldenImageDirectAndBatched)
{
    MagicParticleSystem& system = InitFixtureSystem();
    ASSERT_EQ(system.GetNumEmitterTemplates(), 2u);
    const struct
    {
        const char* name;
        float x, y;
    } placed[] = {{"solid", 14.0f, 14.0f}, {"solid", 50.0f, 50.0f}, {"glow", 32.0f, 32.0f}};
    std::vector<SmartPtr<IPlinthParticleEmitter>> emitters;
    for (const auto& p : placed)
    {
        emitters.push_back(system.CreateEmitter(p.name, 1));
        ASSERT_TRUE(emitters.back());
        emitters.back()->SetPosition(_Vector3<float>(p.x, p.y, 0.0f));
    }
    system.Update(c_frame);

    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    display->SetAlphaTest(false);
    auto clear = []
    {
        glClearColor(64.0f / 255.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    clear();
    system.Render(1, _Matrix44<float>::Identity, nullptr, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(CompareWithGolden(__FILE__, "particle_layer", c_check, "particle_layer_direct"), "");
    EXPECT_EQ(display->GetDestBlend(), Plinth::DisplayManager::BLEND_INV_SRC_ALPHA)
        << "standard blend restored";

    clear();
    Plinth::VertBatch_GLES2& batch = Batch();
    batch.Clear();
    Plinth::VertBatchLayer* layer = batch.GetLayer(0);
    system.Render(1, _Matrix44<float>::Identity, layer, nullptr);
    MatrixManager::m_instance.m_worldStack.Set(_Matrix44<float>::Identity);
    MatrixManager::m_instance._UploadCurrentMatrices(true);
    // Both squares share texture, blending and sub-layer: one call for them, one for the disc.
    EXPECT_EQ(layer->GetDrawCalls().size(), 2u);
    layer->Draw(true);
    EXPECT_EQ(batch.GetStatistic(Plinth::VertBatchBase::STAT_DRAW_CALLS), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(CompareWithGolden(__FILE__, "particle_layer", c_check, "particle_layer_batched"), "");
}
} // namespace
