// Every shipped bundle loads through the engine's serializer, and every asset path it names opens
// in the built content through the file layer: names are lower case wherever they are written, as
// the manager lowers them.

#include "engine/bundles/bundle_manager.h"
#include "engine/bundles/bundle_model.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Plinth;

// The built content folder: the models and textures the bundles name are compiled there.
std::string ContentFolder()
{
    return PLINTH_CONTENT_DIR;
}

TEST(BundleContent, EveryShippedBundleLoadsAndEveryPathItNamesOpens)
{
    GameCore::RegisterEntityTypes();
    Bundle::RegisterBundleEntityTypes();
    auto* files = new FileSystem_Direct();
    files->Initialise(ContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(files, 0x62756E64u, 5);
    ASSERT_TRUE(File::Exists(Bundle::BundleManager::c_listPath));

    File list(Bundle::BundleManager::c_listPath, FileOpenMode::Read, 0);
    ASSERT_TRUE(list.Load());
    const std::vector<AsciiString> names =
        Bundle::BundleManager::ReadBundleList(static_cast<const char*>(list.Data()), list.Size());
    list.Unload();

    Bundle::BundleManager& manager = Bundle::BundleManager::GetInstance();
    manager.LoadBundleManager();
    ASSERT_NE(manager.GetRoot(), nullptr);
    for (const AsciiString& name : names)
    {
        GameCore::GameCoreEntity* bundle =
            manager.FindEntity(AsciiString((std::string("$ROOT_BundleManager$.") + name._GetPtr()).c_str()));
        ASSERT_NE(GameCore::GameCoreEntity::TryCastTo<Bundle::BundleEntity>(bundle), nullptr) << name._GetPtr();
        EXPECT_FALSE(static_cast<Bundle::BundleEntity*>(bundle)->GetLoadOnStartup()) << name._GetPtr();
        for (GameCore::GameCoreEntity* e = bundle->GetIterateNext(bundle); e; e = e->GetIterateNext(bundle))
        {
            const Bundle::BundleAssetReference* reference =
                GameCore::GameCoreEntity::TryCastTo<Bundle::BundleAssetReference>(e);
            if (reference == nullptr || GameCore::GameCoreEntity::TryCastTo<Bundle::BundleFolder>(e) != nullptr)
                continue;
            const AsciiString path = reference->GetAssetPath();
            EXPECT_TRUE(!path.IsEmpty() && File::Exists(path._GetPtr())) << e->GetPathFromRoot() << ": " << path._GetPtr();
        }
    }
    EXPECT_EQ(manager.GetRoot()->GetValidChildCount(), names.size());

    // Loaded through the workers, every shipped asset arrives whole.
    Lattice::UIDeferredWork work;
    Lattice::SetInvokeLaterTarget(&work);
    for (const AsciiString& name : names)
    {
        auto* bundle = static_cast<Bundle::BundleEntity*>(
            manager.FindEntity(AsciiString((std::string("$ROOT_BundleManager$.") + name._GetPtr()).c_str())));
        bundle->LoadContent();
        bool complete = false;
        for (int frame = 0; frame < 5000 && !complete; ++frame)
        {
            work.RunInvokeLater();
            const Bundle::BundleStatusCounts counts = bundle->CountStatus();
            complete = counts.complete == counts.total;
            if (!complete)
                PThreadGenericThread::Yield(0, 1000000);
        }
        ASSERT_TRUE(complete) << name._GetPtr();
        for (GameCore::GameCoreEntity* e = bundle->GetIterateNext(bundle); e; e = e->GetIterateNext(bundle))
        {
            const auto* reference = GameCore::GameCoreEntity::TryCastTo<Bundle::BundleAssetReference>(e);
            if (reference != nullptr && reference->GetAsset().GetPtr() != nullptr)
            {
                EXPECT_FALSE(reference->GetAsset()->GetLoadFailed()) << e->GetPathFromRoot();
            }
            // Each model arrives with the sky-world scene's material on every mesh of a run-time
            // model the asset still holds, so none of them points at freed draw surfaces.
            if (GameCore::GameCoreEntity::TryCastTo<Bundle::BundleModelReference>(e) != nullptr)
            {
                const auto* model = static_cast<const Bundle::BundleModel*>(reference->GetAsset().GetPtr());
                ASSERT_NE(model, nullptr) << e->GetPathFromRoot();
                const std::vector<SmartPtr<RendererMaterial>>& materials = model->GetSceneMaterials();
                std::vector<const RendererMaterial*> onSurfaces;
                if (model->IsStaticModel())
                {
                    ASSERT_NE(model->GetGameBinModel().GetPtr(), nullptr) << e->GetPathFromRoot();
                    for (const GameBinModel_DrawSurf& surface : model->GetGameBinModel()->m_drawSurfaces)
                        onSurfaces.push_back(surface.m_sceneMaterial.GetPtr());
                }
                else
                {
                    ASSERT_NE(model->GetGameSkinModel().GetPtr(), nullptr) << e->GetPathFromRoot();
                    for (const GameSkinModel_DrawSurf& surface : model->GetGameSkinModel()->m_drawSurfaces)
                        onSurfaces.push_back(surface.m_sceneMaterial.GetPtr());
                }
                ASSERT_FALSE(onSurfaces.empty()) << e->GetPathFromRoot();
                ASSERT_EQ(materials.size(), onSurfaces.size()) << e->GetPathFromRoot();
                for (size_t i = 0; i < materials.size(); ++i)
                    EXPECT_EQ(materials[i].GetPtr(), onSurfaces[i]) << e->GetPathFromRoot() << " mesh " << i;
            }
        }
    }
    manager.Destroy();
    work.RunInvokeLater();
    Lattice::SetInvokeLaterTarget(nullptr);
    // References the model jobs found redundant were marked for deletion; the UI manager's update
    // flushes that queue in a running game.
    GameCore::Internal::FlushEntityDeleteQueue();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
