// The shipped "skyworld" bundle, loaded through the manager on the workers, draws its island and
// its waving figure with the materials the model jobs prepared: the models, textures and
// animations come only from the bundle, and the frame is the one the same files draw when the
// renderer's own test loads them directly.

#include "engine/bundles/bundle_manager.h"
#include "engine/bundles/bundle_model.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/image/texture_loader.h"
#include "engine/render/animation.h"
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/skyworld_scene.h"
#include "engine/render/skyworld_test_draw_loop.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Plinth;
using V3 = _Vector3<float>;
using M44 = _Matrix44<float>;

constexpr int c_side = 64;
constexpr auto& Context = Testing::SharedContext<c_side, c_side>;
// The frame the renderer's own test draws from the same files loaded directly, with the same eye,
// pose and light: loading through the bundle must change nothing of what shows.
constexpr Testing::FrameCheck c_check{
    .width = c_side, .height = c_side, .tolerance = 4, .subFolder = "skyworld/", .colourOnly = true, .updatable = false};

std::string RendererTestSource()
{
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/engine/")) + "/engine/render/skyworld_draw_test.cpp";
}

// Only the sky textures come from outside the bundle: the scene's own, as a game scene loads them.
SmartPtr<Texture2D> FromContent(const AsciiString& name)
{
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(name._GetPtr(), nullptr);
    if (!loader)
        return SmartPtr<Texture2D>();
    return Texture2D::Load(SmartPtr<TextureSource>(loader.GetPtr()), 0, Texture::Pad, true);
}

const Bundle::BundleModel* LoadedModel(Bundle::BundleManager& manager, const char* path)
{
    const auto* reference =
        GameCore::GameCoreEntity::TryCastTo<Bundle::BundleModelReference>(manager.FindEntity(AsciiString(path)));
    if (reference == nullptr || reference->GetAsset().GetPtr() == nullptr)
        return nullptr;
    return static_cast<const Bundle::BundleModel*>(reference->GetAsset().GetPtr());
}

TEST(BundleDraw, TheSkyworldBundleDrawsItsIslandAndWavingFigure)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    s_renderThreadID = AbstractGenericThread::GetCurrentThreadID();
    auto* files = new FileSystem_Direct();
    files->Initialise(PLINTH_CONTENT_DIR, true);
    FileManager::GetInstance()->AddSystem(files, 0x62647277u, 5);
    DisplayManager::GetInstance()->Init(nullptr, "", false);
    GLES2ShaderManager::GetInstance();
    GameCore::RegisterEntityTypes();
    Bundle::RegisterBundleEntityTypes();
    Lattice::UIDeferredWork work;
    Lattice::SetInvokeLaterTarget(&work);

    Bundle::BundleManager& manager = Bundle::BundleManager::GetInstance();
    manager.LoadBundleManager();
    auto* bundle = GameCore::GameCoreEntity::TryCastTo<Bundle::BundleEntity>(
        manager.FindEntity(AsciiString("$ROOT_BundleManager$.skyworld")));
    ASSERT_NE(bundle, nullptr);
    bundle->LoadContent();
    bool complete = false;
    // Each pass stands for a frame: the uploads the workers queued for the render thread, then the
    // interface's invoke-later queue.
    for (int frame = 0; frame < 5000 && !complete; ++frame)
    {
        DisplayManager::GetInstance()->RunPendingAsyncCalls();
        work.RunInvokeLater();
        const Bundle::BundleStatusCounts counts = bundle->CountStatus();
        complete = counts.complete == counts.total;
        if (!complete)
            PThreadGenericThread::Yield(0, 1000000);
    }
    ASSERT_TRUE(complete);
    DisplayManager::GetInstance()->RunPendingAsyncCalls();

    const Bundle::BundleModel* islandAsset = LoadedModel(manager, "$ROOT_BundleManager$.skyworld.island");
    const Bundle::BundleModel* figureAsset = LoadedModel(manager, "$ROOT_BundleManager$.skyworld.figure");
    ASSERT_TRUE(islandAsset && figureAsset);
    SmartPtr<GameBinModel> island = islandAsset->GetGameBinModel();
    SmartPtr<GameSkinModel> figure = figureAsset->GetGameSkinModel();
    ASSERT_TRUE(island && figure);
    AnimationBinding* waving = nullptr;
    for (AnimationBinding* binding : figureAsset->GetSkinModel()->m_animations)
        if (binding != nullptr && binding->m_name == AsciiString("wave"))
            waving = binding;
    ASSERT_NE(waving, nullptr);

    {
        SmartPtr<GameScene_Skyworld> scene(new GameScene_Skyworld(
            AsciiString("textures/skyworld/outdoorSky.tex"), AsciiString("textures/skyworld/outdoorskyspecular.tex"), 0.4f));
        scene->m_skySpecularTexture = FromContent(scene->m_skySpecularTextureName);
        scene->m_skyTexture = FromContent(scene->m_skyTextureName);
        EXPECT_TRUE(scene->m_skySpecularTexture && scene->m_skyTexture);
        // A soft light from above and a little from the side, slightly blue, as an outdoor scene has.
        float coefficients[GameScene_Skyworld::c_coefficientCount] = {};
        for (int c = 0; c < 3; ++c)
        {
            coefficients[c] = 0.9f;
            coefficients[6 + c] = 0.35f;
            coefficients[9 + c] = 0.1f;
        }
        coefficients[2] = 1.0f;
        scene->SetDiffuseCoefficients(coefficients);
        figure->m_modelMatrix = M44::Translation(-1.5f, 0.0f, 1.0f);
        scene->m_binModels.push_back(island);
        scene->m_skinModels.push_back(figure);
        Testing::SkyworldTestDrawLoop::SetPose(*figure, waving, 15);
        Testing::SkyworldTestDrawLoop loop(*scene, Context().GetFrameBuffer(), c_side, c_side);
        loop.SetEye(V3(2.0f, 6.0f, 9.0f), V3(0, 0.5f, 0), V3(0, 1, 0));
        const Testing::PassCounts counts = loop.Draw();
        EXPECT_GT(counts.colourDraws, island->m_drawSurfaces.size());
        EXPECT_EQ(Testing::CompareWithGolden(RendererTestSource().c_str(), "shipped_island_and_figure", c_check,
                                             "skyworld_bundle"), "");
    }

    island = SmartPtr<GameBinModel>();
    figure = SmartPtr<GameSkinModel>();
    manager.Destroy();
    work.RunInvokeLater();
    Lattice::SetInvokeLaterTarget(nullptr);
    GameCore::Internal::FlushEntityDeleteQueue();
    GLES2ShaderManager::GetInstance()->ClearPrograms();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
