// The shipped sky-world scene (the island and the waving figure from the built content) drawn on
// the headless context through the test draw loop: CPU time a frame (depth and colour passes, the
// figure posed anew each frame) and the GL calls each frame makes, the display's counted state
// calls and the draws apart.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/image/texture_loader.h"
#include "engine/render/anim_data_file.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/display_manager.h"
#include "engine/render/gl_calls.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/skin_model_file.h"
#include "engine/render/skyworld_test_draw_loop.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

namespace
{
using namespace Plinth;

constexpr int c_side = 256;

// The scene gets this function as its texture loader. A name for which no loader is made yields a
// null texture rather than an error, and the first test after the loader is made keeps
// Texture2D::Load from being handed a null source.
SmartPtr<Texture2D> FromContent(const AsciiString& name)
{
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(name._GetPtr(), nullptr);
    if (!loader)
        return SmartPtr<Texture2D>();
    return Texture2D::Load(SmartPtr<TextureSource>(loader.GetPtr()), 0, Texture::Pad, true);
}

void BM_SkyworldSceneFrame(benchmark::State& state)
{
    RenderTestContext& context = Testing::SharedContext<c_side, c_side>();
    if (!context.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The thread running the benchmark also draws, so its ID is recorded as the render thread
    // before the display and shader managers are set up.
    s_renderThreadID = AbstractGenericThread::GetCurrentThreadID();
    // The mount stays until RemoveSystem takes it away, so both paths that leave after this point,
    // the early return for absent models and the normal end, have to remove it.
    FileSystem_Direct* content = Testing::MountBuiltContent(0xC2u);
    DisplayManager::GetInstance()->Init(nullptr, "", false);
    // Called for its effect: the manager has to exist before the skinned file is loaded, because
    // it publishes the bone limit by which that loader splits batches.
    GLES2ShaderManager::GetInstance();
    {
        // The inner block ends before the programs are cleared and the content is unmounted, so
        // the smart pointers to files, scene and models are released first.
        SmartPtr<BinModelFile> islandFile = BinModelFile::LoadBinModelFile(AsciiString("models/island.binmodel"));
        SmartPtr<SkinModelFile> figureFile =
            SkinModelFile::LoadSkinModelFile(AsciiString("models/figure.skinmodel"), true);
        SmartPtr<AnimDataFile> wave = AnimDataFile::LoadAnimDataFile(AsciiString("models/figure/wave.animdata"));
        // A null binding stands for a failed figure, a failed animation or a failed attachment,
        // which is why the check below looks at the island and this pointer alone.
        AnimationBinding* waving =
            figureFile && wave ? figureFile->AddAnimationFromAnimDataFile(wave.GetPtr(), false) : nullptr;
        if (!islandFile || !waving)
        {
            state.SkipWithError("the built content has no shipped models");
            FileManager::GetInstance()->RemoveSystem(content);
            return;
        }
        SmartPtr<GameScene_Skyworld> scene(new GameScene_Skyworld(
            AsciiString("textures/skyworld/outdoorSky.tex"), AsciiString("textures/skyworld/outdoorskyspecular.tex"),
            0.4f));
        scene->m_textureLoader = GameScene_Skyworld::TextureLoader(&FromContent);
        scene->m_skySpecularTexture = FromContent(scene->m_skySpecularTextureName);
        float coefficients[27] = {};
        // The 27 floats are nine coefficients of three colour channels. Entries 0 to 2 get 0.9,
        // entries 3 to 5 get 0.3, and the other 21 stay zero.
        for (int c = 0; c < 3; ++c)
            coefficients[c] = 0.9f, coefficients[3 + c] = 0.3f;
        scene->SetDiffuseCoefficients(coefficients);
        SmartPtr<GameBinModel> island = islandFile->CreateGameBinModel();
        SmartPtr<GameSkinModel> figure = figureFile->CreateGameSkinModel();
        figure->m_modelMatrix = Testing::M44::Translation(-1.5f, 0.0f, 1.0f);
        scene->LoadModelResources(island, false);
        scene->LoadModelResources(figure, false);
        scene->m_binModels.push_back(island);
        scene->m_skinModels.push_back(figure);

        Testing::SkyworldTestDrawLoop loop(*scene, context.GetFrameBuffer(), c_side, c_side);
        loop.SetEye(Testing::V3(2.0f, 6.0f, 9.0f), Testing::V3(0, 0.5f, 0), Testing::V3(0, 1, 0));
        // One frame is drawn and finished before timing starts, so work done on first use, such as
        // creating vertex buffers, stays out of the measurement.
        loop.Draw();
        glFinish();

        int frame = 0;
        uint64_t stateCalls = 0;
        uint64_t draws = 0;
        for (auto _ : state)
        {
            // The pose cycles through frames 0 to 29: the 30th iteration shows frame 29 and the
            // 31st shows frame 0 again.
            Testing::SkyworldTestDrawLoop::SetPose(*figure, waving, frame++ % 30);
            // Resetting after the pose and reading before glFinish confines the counts to
            // loop.Draw.
            GL::ResetCallCounts();
            loop.Draw();
            stateCalls += GL::GetTotalCallCount();
            draws += GL::GetDrawCallCount();
            glFinish();
        }
        // The sums become averages: 3000 calls over 100 iterations give 30. The inner conditional
        // divides by 1 when no iteration ran.
        state.counters["state_calls_per_frame"] =
            benchmark::Counter(double(stateCalls) / double(state.iterations() ? state.iterations() : 1));
        state.counters["draws_per_frame"] =
            benchmark::Counter(double(draws) / double(state.iterations() ? state.iterations() : 1));
    }
    GLES2ShaderManager::GetInstance()->ClearPrograms();
    FileManager::GetInstance()->RemoveSystem(content);
}
// Process CPU time covers every thread of the process, so work the GL driver does on threads of
// its own in this process is counted too.
BENCHMARK(BM_SkyworldSceneFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
