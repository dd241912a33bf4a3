#include "engine/bundles/bundle_manager.h"

#include "engine/bundles/bundle_test_support.h"

#include <string>

namespace Plinth
{
namespace Bundle
{
namespace
{
using Testing::BundleFixture;

class BundleThreadsTest : public BundleFixture
{
protected:
    // One bundle of many references over a few shared files of each kind.
    void LoadManyReferences(unsigned count)
    {
        std::string body;
        for (unsigned i = 0; i < count; ++i)
        {
            const std::string n = std::to_string(i);
            const std::string file = "anims/a" + std::to_string(i % 5) + ".animdata";
            body += "<BundleFolder id=\"f" + n + "\"><BundleAnimationReference id=\"a" + n +
                    "\"><property name=\"AnimationName\" data=\"" + file +
                    "\" type=\"string\" /></BundleAnimationReference><BundleSoundReference id=\"s" + n +
                    "\"><property name=\"SoundName\" data=\"sfx/s" + std::to_string(i % 3) +
                    ".wav\" type=\"string\" /></BundleSoundReference></BundleFolder>";
        }
        for (unsigned i = 0; i < 5; ++i)
            WriteAnimation("anims/a" + std::to_string(i) + ".animdata");
        WriteList("<BundleEntity>many</BundleEntity>");
        Write("bundles/many.xml", "<BundleEntity id=\"many\">" + body + "</BundleEntity>");
        Manager().LoadBundleManager();
    }
    BundleEntity* Many()
    {
        return GameCore::GameCoreEntity::TryCastTo<BundleEntity>(
            Manager().FindEntity(AsciiString("$ROOT_BundleManager$.many")));
    }
};

TEST_F(BundleThreadsTest, ManySharedAssetsLoadOnTheWorkersWhileFramesRun)
{
    LoadManyReferences(64);
    BundleEntity* many = Many();
    ASSERT_NE(many, nullptr);
    many->LoadContent();
    EXPECT_EQ(Manager().GetAssetCount(), 8u);
    ASSERT_TRUE(PumpUntil([&] {
        Manager().Update(0.016f);
        const BundleStatusCounts counts = many->CountStatus();
        return counts.complete == counts.total;
    }));
    // Sounds come and go on the main thread while others still preload on the workers.
    many->UnloadContent();
    many->LoadContent();
    for (int frame = 0; frame < 20; ++frame)
    {
        Pump();
        Manager().Update(0.016f);
    }
    EXPECT_TRUE(PumpUntil([&] {
        const BundleStatusCounts counts = many->CountStatus();
        return counts.complete == counts.total;
    }));
}

// The references a model's job asks for enter the tree under the model's own reference, while the
// main thread goes on taking and dropping weak pointers to that reference (as every reference's
// fetch does): no link to an entity may be made off the main thread.
TEST_F(BundleThreadsTest, ReferencesAModelJobMakesJoinTheTreeOnTheMainThread)
{
    constexpr unsigned c_meshes = 24;
    Testing::ChunkBytes model;
    model.Tag("CorvaneMesh").Tag("Version").F(1.0f).Tag("MeshCount").U32(c_meshes);
    for (unsigned i = 0; i < c_meshes; ++i)
    {
        model.Tag("Name")
            .Str("m" + std::to_string(i))
            .Tag("diffusetex")
            .Str("textures/t" + std::to_string(i) + ".png");
        model.Tag("verts").F(3).F(0).Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
        model.Tag("matrix0").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    }
    model.Trailer();
    Write("models/many.binmodel", std::string(reinterpret_cast<const char*>(model.Data()), model.Size()));
    WriteList("");
    Manager().LoadBundleManager();

    SmartPtr<BundleModel> asset =
        Manager().LoadSubModelInternal(AsciiString("models/many.binmodel"), ModelSettings(), true, {}).Lock();
    ASSERT_NE(asset.GetPtr(), nullptr);
    BundleAssetReference* owner = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (owner = asset->GetTreeReference().Get()) != nullptr; }));
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            for (int i = 0; i < 64; ++i)
                BundleManager::ParentPtr churn(owner);
            return asset->GetState() == BundleAsset::Loaded && owner->GetValidChildCount() == c_meshes;
        }));
    for (GameCore::GameCoreEntity* child = owner->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling())
        EXPECT_NE(GameCore::GameCoreEntity::TryCastTo<BundleTextureReference>(child), nullptr);
}

TEST_F(BundleThreadsTest, DestroyWaitsForJobsInFlight)
{
    LoadManyReferences(64);
    BundleEntity* many = Many();
    ASSERT_NE(many, nullptr);
    many->LoadContent();
    Manager().Destroy();
    EXPECT_EQ(Manager().GetRoot(), nullptr);
    EXPECT_EQ(Manager().GetAssetCount(), 0u);
    // Whatever the workers queued before Destroy reaches no released asset.
    for (int frame = 0; frame < 20; ++frame)
    {
        Pump();
        PThreadGenericThread::Yield(0, 1000000);
    }
    EXPECT_EQ(Manager().LoadSoundInternal(AsciiString("sfx/s0.wav"), false, {}).Lock().GetPtr(), nullptr);
}
} // namespace
} // namespace Bundle
} // namespace Plinth
