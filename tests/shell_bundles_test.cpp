// A run of the shell over a small content pack whose one bundle loads on start-up: the bundle tree
// is there before the game starts, the first frame's bundle update starts the bundle's loads before
// the game's first update, and the tree is gone before the game ends.

#include "engine/bundles/bundle_manager.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/render/model_test_bytes.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/system_manager.h"
#include "tests/fake_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using Plinth::Bundle::BundleAsset;
using Plinth::Bundle::BundleAssetReference;
using Plinth::Bundle::BundleManager;

// Finds the reference by its full path in the bundle tree: the root's name, then the ids "boot"
// and "wave" that boot.xml declares. Renaming either id there breaks this lookup. Callers check
// the result for null before using it.
BundleAssetReference* Wave()
{
    return Plinth::GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(
        BundleManager::GetInstance().FindEntity(Plinth::AsciiString("$ROOT_BundleManager$.boot.wave")));
}

// The game is deleted at termination; what it saw at its end outlives it here.
bool g_treeAtEnd = true;

class BundlePackGame : public Plinth::PlinthGame
{
public:
    void CreateFileSystems(const char* bundle, const char*, const char*, const char*) override
    {
        auto* files = new Plinth::FileSystem_Direct();
        // The bundle folder arrives without a closing slash, so one is added here.
        files->Initialise((std::string(bundle) + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(files, 0x70616B31u, 5);
    }
    using Plinth::PlinthGame::CreateFileSystems;
    void SystemInit(int, const char**) override
    {
        m_treeAtSystemInit = BundleManager::GetInstance().GetRoot() != nullptr;
        m_heldAtSystemInit = Wave() != nullptr && Wave()->IsHeld();
        SystemManager::m_instance.Init();
    }
    void GameInit(int, const char**) override {}
    // UpdateBundleManager is not overridden, so the base version has already run in this frame.
    // That is why a reference not yet held in SystemInit is expected to be held here.
    void Update(float) override
    {
        if (m_updates++ == 0)
        {
            BundleAssetReference* wave = Wave();
            // A load that has started may still be under way or already be finished, so any state
            // but Unloaded counts. The null checks must stay in front, since && stops at the first
            // one that fails.
            m_heldAtFirstUpdate = wave != nullptr && wave->IsHeld() && wave->GetAsset().GetPtr() != nullptr &&
                                  wave->GetAsset()->GetState() != BundleAsset::Unloaded;
            if (m_heldAtFirstUpdate)
            {
                // Waiting makes the result independent of how fast the load runs. It happens only
                // after the checks above have shown that both the reference and its asset exist.
                wave->GetAsset()->WaitForComplete();
                m_loadedAfterWait = wave->GetAsset()->GetState() == BundleAsset::Loaded &&
                                    !wave->GetAsset()->GetLoadFailed();
            }
        }
    }
    void End() override { g_treeAtEnd = BundleManager::GetInstance().GetRoot() != nullptr; }

    // Each flag starts at the value the test rejects, so a callback that is never called fails the
    // test instead of passing unnoticed.
    bool m_treeAtSystemInit = false;
    bool m_heldAtSystemInit = true;
    bool m_heldAtFirstUpdate = false;
    bool m_loadedAfterWait = false;
    int m_updates = 0;
};

// The parent folders are created first because an output stream does not make them. The temporary
// stream closes at the end of its statement, so the content is on its way to the file system
// before the function returns.
void Write(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(ShellBundles, AStartUpBundleStartsLoadingOnTheFirstFrame)
{
    char pattern[] = "/tmp/shell-bundles-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::filesystem::path root(made);
    Plinth::Testing::ChunkBytes anim;
    anim.Tag("CorvaneAnimData").Tag("Version").F(1.0f).Tag("Compressed").F(1);
    anim.Tag("Bones").U32(1).U32(0).Str("root").Str("-sceneroot-").Tag("FrameCount").U32(1);
    anim.Fs({0, 0, 0, 1, 1, 1, 1, 0, 0, 0}).Trailer();
    // The length is passed explicitly because the bytes contain zeros, at which a string built
    // from the pointer alone would end.
    Write(root / "bundle/anims/wave.animdata", std::string(reinterpret_cast<const char*>(anim.Data()), anim.Size()));
    Write(root / "bundle/bundles/bundlemanager.xml", "<BundleManager><BundleEntity>boot</BundleEntity></BundleManager>");
    // The animation is named with a backslash and capitals while the file on disk is
    // anims/wave.animdata, so the load succeeds only if the name is normalised on its way to the
    // file system.
    Write(root / "bundle/bundles/boot.xml",
          "<BundleEntity id=\"boot\"><property name=\"Load On Startup\" data=\"True\" type=\"bool\" />"
          "<BundleAnimationReference id=\"wave\"><property name=\"AnimationName\" data=\"Anims\\Wave.animdata\" "
          "type=\"string\" /></BundleAnimationReference></BundleEntity>");

    auto* game = new BundlePackGame();
    Plinth::PlinthGame::SetInstance(game);
    PlinthAppDelegate delegate;
    FakeView view;
    {
        PlinthViewController controller;
        controller.setFolders((root / "bundle").c_str(), (root / "documents").c_str(), (root / "caches").c_str());
        EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(nullptr));
        controller.viewDidLoad(&view);
        // The splash is drawn once before the first update starts everything up.
        controller.draw();
        // This single call runs SystemInit, the bundle update and the first Update, so it fills in
        // all the flags checked below. They must be read before termination deletes the game.
        controller.update();
        EXPECT_TRUE(game->m_treeAtSystemInit);
        EXPECT_FALSE(game->m_heldAtSystemInit);
        EXPECT_TRUE(game->m_heldAtFirstUpdate);
        EXPECT_TRUE(game->m_loadedAfterWait);
        EXPECT_TRUE(BundleManager::GetInstance().IsStartupDone());
        delegate.applicationWillTerminate();
        EXPECT_FALSE(g_treeAtEnd);
    }
    std::error_code ignored;
    // The overload with an error code does not throw for a file system error, so a failed clean-up
    // does not fail the test.
    std::filesystem::remove_all(root, ignored);
}
} // namespace
