/*
 * Checks how models are requested, shared, loaded and released through the bundle manager, plus
 * the texture name list of a single material. Requests reach the manager either directly, or
 * through bundle XML whose model references build the settings from their properties and animation
 * children. Tests that need files write them into the fixture's temporary folder before calling
 * LoadBundleManager. Loads finish on workers, so the tests pump the main thread's queue until the
 * asset or the whole bundle reports that it is done.
 */
#include "engine/bundles/bundle_model.h"

#include "engine/bundles/bundle_test_support.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/render/bin_model_file.h"
#include "engine/render/skin_model_file.h"

#include <string>

namespace Plinth
{
namespace Bundle
{
namespace
{
using Testing::BundleFixture;

// Stores the paths as given, neither normalised nor stripped of repeats, so callers must pass
// lists that already keep the rule of ModelSettings.
ModelSettings Settings(std::initializer_list<const char*> animations, bool translate = true, bool crowd = false)
{
    ModelSettings settings;
    settings.translate = translate;
    settings.crowdRender = crowd;
    for (const char* a : animations)
        settings.animations.push_back(AsciiString(a));
    return settings;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class BundleModelTest : public BundleFixture
{
};

// Sharing is judged by object identity: two requests share a model when both return the same
// pointer.
TEST_F(BundleModelTest, ARequestReusesAModelWhoseSettingsAreASuperset)
{
    WriteList("");
    Manager().LoadBundleManager();
    // Locking the weak result gives the caller a strong pointer, so the first model is still held
    // while the second is requested and compared.
    auto request = [](const char* path, const ModelSettings& settings) {
        return Manager().LoadSubModelInternal(AsciiString(path), settings, false, {}).Lock();
    };
    // Wider first: the narrower request reuses it. Narrower first: the wider one needs its own.
    const struct
    {
        ModelSettings first;
        ModelSettings second;
        // Order in the list does not matter, so a, b, c serves b, a. An empty list is a subset of
        // any other. A differing translate or crowd flag prevents sharing even when the lists are
        // equal.
        bool shared;
    } cases[] = {
        {Settings({"a", "b", "c"}), Settings({"b", "a"}), true},
        {Settings({"a", "b"}), Settings({"a", "b", "c"}), false},
        {Settings({"a"}), Settings({}), true},
        {Settings({"a"}), Settings({"a"}, false), false},
        {Settings({"a"}), Settings({"a"}, true, true), false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // A fresh path for each case, models/m0.skinmodel and so on, keeps a model from an earlier
        // case from answering a later request.
        const std::string path = "models/m" + std::to_string(n++) + ".skinmodel";
        SmartPtr<BundleModel> first = request(path.c_str(), c.first);
        // The leading slash makes the test cover path normalising too: CheckForMatch compares
        // paths exactly, so the shared cases pass only if the slash is removed first.
        SmartPtr<BundleModel> second = request(("/" + path).c_str(), c.second);
        // Two null pointers would compare equal and pass the shared cases, so null is ruled out
        // first.
        ASSERT_NE(first.GetPtr(), nullptr);
        EXPECT_EQ(first.GetPtr() == second.GetPtr(), c.shared) << path;
    }
    // Neither file exists in the folder, so the kind has to come from the requested path, whatever
    // its case and slashes.
    EXPECT_TRUE(request("Models\\Island.BINMODEL", Settings({}))->IsStaticModel());
    EXPECT_FALSE(request("models/figure.skinmodel", Settings({}))->IsStaticModel());
}

TEST_F(BundleModelTest, AReferenceAsksWithItsAnimationChildrenAndNamesItsSettings)
{
    WriteList("<BundleEntity>m</BundleEntity>");
    const std::string anim = "<BundleAnimationReference id=\"%\"><property name=\"AnimationName\" data=\"anims/%.animdata\" "
                             "type=\"string\" /></BundleAnimationReference>";
    // Fills both placeholders with the id: "jump" gives the id jump and the path
    // anims/jump.animdata. The search restarts from the front each time, so an id containing a
    // percent sign would never finish.
    auto animRef = [&](const char* id) {
        std::string s = anim;
        for (size_t at; (at = s.find('%')) != std::string::npos;)
            s.replace(at, 1, id);
        return s;
    };
    Write("bundles/m.xml", "<BundleEntity id=\"m\"><BundleModelReference id=\"fig\"><property name=\"ModelName\" "
                           "data=\"models/missing.skinmodel\" type=\"string\" />" +
                               animRef("Run") + animRef("run") + animRef("jump") + "</BundleModelReference></BundleEntity>");
    Manager().LoadBundleManager();
    BundleModelReference* fig = GameCore::GameCoreEntity::TryCastTo<BundleModelReference>(
        Manager().FindEntity(AsciiString("$ROOT_BundleManager$.m.fig")));
    ASSERT_NE(fig, nullptr);
    fig->LoadContent();
    // Read straight after LoadContent without pumping: the asset and its settings must exist
    // before the load has finished.
    const ModelSettings& settings = static_cast<BundleModel*>(fig->GetAsset().GetPtr())->GetSettings();
    // Three children give two entries, because Run and run normalise to the same path; the first
    // one found keeps its place.
    ASSERT_EQ(settings.animations.size(), 2u);
    EXPECT_STREQ(settings.animations[0]._GetPtr(), "anims/run.animdata");
    EXPECT_STREQ(settings.animations[1]._GetPtr(), "anims/jump.animdata");

    // A model that does not load fails and asks for nothing it names.
    ASSERT_TRUE(PumpUntil([&] { return fig->GetAsset()->GetState() == BundleAsset::Loaded; }));
    // A failed load also reaches the Loaded state, so only this flag tells it from a successful
    // one.
    EXPECT_TRUE(fig->GetAsset()->GetLoadFailed());
    EXPECT_EQ(Manager().FindEntity(AsciiString("$ROOT_BundleManager$.[Unbundled]")), nullptr);

    BundleModelReference* named = GameCore::CreateEntity<BundleModelReference>();
    named->SetupNiceValues(AsciiString("Models\\Figure.skinmodel"), Settings({}, true, true));
    // The name drops the extension and turns backslashes into slashes but keeps the case; (C)
    // stands for crowd rendering and (T) for translation.
    EXPECT_STREQ(named->GetId()._GetPtr(), "Models/Figure (C) (T)");
    named->SetupNiceValues(AsciiString("models/rock.binmodel"), Settings({}, false, false));
    EXPECT_STREQ(named->GetId()._GetPtr(), "models/rock");
    // Settings rename an id of the kind's own only when the name changes next.
    named->SetId(AsciiString("BundleModel3"));
    named->crowdRender.SetValue(true);
    EXPECT_STREQ(named->GetId()._GetPtr(), "BundleModel3");
    named->modelName.SetValue(AsciiString("models/tree.binmodel"));
    // Translation is still off from the SetupNiceValues call for the rock, so only the crowd mark
    // appears.
    EXPECT_STREQ(named->GetId()._GetPtr(), "models/tree (C)");
    GameCore::DestroyEntity(named);
}

// Both kinds of model load on the workers with what they name: the skinned one's two meshes share
// one texture asset and get the same texture, and the animation its reference names is bound to it.
TEST_F(BundleModelTest, ModelsLoadWithTheirTexturesAndAnimations)
{
    CopyFixture("models/doll.skinmodel", "models/doll.skinmodel");
    CopyFixture("models/doll/nod.animdata", "models/doll/nod.animdata");
    CopyFixture("models/crate.binmodel", "models/crate.binmodel");
    std::vector<uint8_t> rgba(4 * 4 * 4, 0xC0);
    std::filesystem::create_directories(m_folder.Path() / "tex");
    for (const char* name : {"tex/cloth.png", "tex/crate.png"})
        ASSERT_TRUE(Linux::WritePngRGBA((m_folder.Path() / name).string(), rgba.data(), 4, 4));
    WriteList("<BundleEntity>b</BundleEntity>");
    // The doll is named with capitals and a backslash while its file is lower case, so on Linux it
    // loads only if the path is normalised.
    Write("bundles/b.xml",
          "<BundleEntity id=\"b\"><BundleModelReference id=\"doll\"><property name=\"ModelName\" "
          "data=\"Models\\Doll.skinmodel\" type=\"string\" /><BundleAnimationReference id=\"nod\"><property "
          "name=\"AnimationName\" data=\"models/doll/nod.animdata\" type=\"string\" /></BundleAnimationReference>"
          "</BundleModelReference><BundleModelReference id=\"crate\"><property name=\"ModelName\" "
          "data=\"models/crate.binmodel\" type=\"string\" /></BundleModelReference></BundleEntity>");
    Manager().LoadBundleManager();
    BundleEntity* bundle = GameCore::GameCoreEntity::TryCastTo<BundleEntity>(
        Manager().FindEntity(AsciiString("$ROOT_BundleManager$.b")));
    ASSERT_NE(bundle, nullptr);
    bundle->LoadContent();
    ASSERT_TRUE(PumpUntil([&] {
        // Updating inside the condition makes each pass pump the queue and then run one frame.
        Manager().Update(0.016f);
        const BundleStatusCounts counts = bundle->CountStatus();
        return counts.complete == counts.total;
    }));
    auto model = [](const char* id) {
        BundleModelReference* reference = GameCore::GameCoreEntity::TryCastTo<BundleModelReference>(
            Manager().FindEntity(AsciiString(id)));
        return reference != nullptr ? static_cast<BundleModel*>(reference->GetAsset().GetPtr()) : nullptr;
    };
    BundleModel* doll = model("$ROOT_BundleManager$.b.doll");
    BundleModel* crate = model("$ROOT_BundleManager$.b.crate");
    ASSERT_TRUE(doll && crate);
    ASSERT_FALSE(doll->GetLoadFailed());
    ASSERT_FALSE(crate->GetLoadFailed());
    // Two models, two textures and the one animation its reference and the model's job share.
    EXPECT_EQ(Manager().GetAssetCount(), 5u);

    // These strong pointers keep the file objects alive past the unload below, so the null checked
    // there shows that the asset dropped its own reference.
    SmartPtr<SkinModelFile> skin = doll->GetSkinModel();
    ASSERT_NE(skin.GetPtr(), nullptr);
    ASSERT_EQ(skin->m_meshes.size(), 2u);
    // Checked before the comparison, since two missing textures would also be equal.
    EXPECT_NE(skin->m_meshes[0]->m_material.m_diffuseTexture.GetPtr(), nullptr);
    EXPECT_EQ(skin->m_meshes[0]->m_material.m_diffuseTexture.GetPtr(),
              skin->m_meshes[1]->m_material.m_diffuseTexture.GetPtr());
    EXPECT_EQ(skin->m_animations.size(), 1u);
    EXPECT_NE(doll->GetGameSkinModel().GetPtr(), nullptr);
    EXPECT_FALSE(doll->GetSceneMaterials().empty());

    SmartPtr<BinModelFile> bin = crate->GetBinModel();
    ASSERT_NE(bin.GetPtr(), nullptr);
    ASSERT_EQ(bin->m_meshes.size(), 1u);
    EXPECT_NE(bin->m_meshes[0]->m_material.m_diffuseTexture.GetPtr(), nullptr);
    EXPECT_NE(bin->m_meshes[0]->m_material.m_diffuseTexture.GetPtr(),
              skin->m_meshes[0]->m_material.m_diffuseTexture.GetPtr());
    EXPECT_NE(crate->GetGameBinModel().GetPtr(), nullptr);

    bundle->UnloadContent();
    EXPECT_EQ(doll->GetSkinModel().GetPtr(), nullptr);
    EXPECT_TRUE(doll->GetSceneMaterials().empty());
}

TEST(BundleModelMaterials, TextureNamesComeInSlotOrderWithoutBlanks)
{
    // The names are set in a different order from the expected one, so the result shows the
    // function's own order. Of the five slots, the unset normal map and the "none" are left out,
    // leaving three.
    RendererMaterial material;
    material.SetDiffuseTextureName(AsciiString("d.png"));
    material.SetSecondDiffuseTextureName(AsciiString("none"));
    material.SetToonTextureName(AsciiString("t.png"));
    material.SetGlossMapTextureName(AsciiString("g.png"));
    std::vector<AsciiString> names;
    ExtractTextureListFromMaterial(material, names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0]._GetPtr(), "d.png");
    EXPECT_STREQ(names[1]._GetPtr(), "g.png");
    EXPECT_STREQ(names[2]._GetPtr(), "t.png");
}
} // namespace
} // namespace Bundle
} // namespace Plinth
