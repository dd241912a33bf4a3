/*
 * Exercises the bundle manager from path clean-up to saving, mostly through files written into a
 * test folder. A typical test writes a bundle list and the bundle files it names, calls
 * LoadBundleManager to build the tree, then looks entities up by path with the helpers below.
 * Loads run on workers and references the manager makes wait in a queue, so a test that needs
 * either calls PumpUntil before it checks. The last test needs no tree and works on single
 * references and their names.
 */
#include "engine/bundles/bundle_manager.h"

#include "engine/bundles/bundle_test_support.h"
#include "engine/core/file.h"
#include "engine/core/work_group.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/ui/core/editor_channel_fixture.h"
#include "engine/ui/core/entity_serializer_xml.h"

#include <atomic>
#include <memory>
#include <string>

namespace Plinth
{
namespace Bundle
{
namespace
{
using Testing::BundleFixture;

// The root's id, which a path must start with for FindEntity to look further; paths with another
// root, or none, give null.
const char c_root[] = "$ROOT_BundleManager$";

// One animation reference as bundle XML. The id and path go in unescaped, so they must not hold
// quotes, ampersands or angle brackets.
std::string AnimationRef(const std::string& id, const std::string& path)
{
    return "<BundleAnimationReference id=\"" + id + "\"><property name=\"AnimationName\" data=\"" + path +
           "\" type=\"string\" /></BundleAnimationReference>";
}

// A whole bundle as XML around the given body. When loadOnStartup is false the setting is left out
// instead of written as False, so such bundles run on the default.
std::string BundleFile(const std::string& id, const std::string& body, bool loadOnStartup = false)
{
    return "<BundleEntity id=\"" + id + "\">" +
           (loadOnStartup ? "<property name=\"Load On Startup\" data=\"True\" type=\"bool\" />" : "") + body +
           "</BundleEntity>";
}

// Finds a bundle by its id directly under the root. The result is null until the manager has made
// it, which lets a test poll on this call.
BundleEntity* Bundle(const char* id)
{
    return GameCore::GameCoreEntity::TryCastTo<BundleEntity>(
        BundleManager::GetInstance().FindEntity(AsciiString((std::string(c_root) + "." + id).c_str())));
}

// Takes the path below the root, with dots between the ids: "boot.wave" looks up
// "$ROOT_BundleManager$.boot.wave".
BundleAssetReference* Reference(const std::string& path)
{
    return GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(
        BundleManager::GetInstance().FindEntity(AsciiString((std::string(c_root) + "." + path).c_str())));
}

// Keeps two cases apart: a file that does not exist gives "<missing>", and one with no data gives
// an empty string. The copy uses the stored size, so it does not depend on a closing zero byte.
std::string MemoryFile(FileSystem_BasicMemFS& files, const char* name)
{
    if (!files.FileExists(name))
        return "<missing>";
    const char* data = static_cast<const char*>(files.GetContiguousFileData(name));
    return data ? std::string(data, files.FileSize(name)) : std::string();
}

TEST(BundleManagerPaths, NormalizePathLowersTurnsSlashesAndDropsLeadingOnes)
{
    // Dot segments pass through unchanged, so "../x" still climbs after this step. Refusing such
    // names is a matter for loading the list, which has its own test below.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Textures\\Island\\Rock.PNG", "textures/island/rock.png"},
        {"///textures/rock.png", "textures/rock.png"},
        {"\\\\a\\b", "a/b"},
        {"a/./b/../c", "a/./b/../c"},
        {"../x", "../x"},
        {"", ""},
        {"/", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(BundleManager::NormalizePath(AsciiString(c.in))._GetPtr(), c.out) << c.in;
}

class BundleManagerTest : public BundleFixture
{
};

// An Update without a tree must not count as the start-up, or the boot bundle below would never
// get its content.
TEST_F(BundleManagerTest, NothingBeforeTheTreeExists)
{
    EXPECT_EQ(Manager().FindEntity(AsciiString(c_root)), nullptr);
    Manager().Update(0.016f);
    EXPECT_FALSE(Manager().IsStartupDone());
    EXPECT_EQ(Manager().LoadSoundInternal(AsciiString("a.wav"), false, {}).Lock().GetPtr(), nullptr);

    // The start-up loads wait for the first frame that has a tree.
    WriteAnimation("anims/wave.animdata");
    WriteList("<BundleEntity>boot</BundleEntity>");
    Write("bundles/boot.xml", BundleFile("boot", AnimationRef("wave", "anims/wave.animdata"), true));
    Manager().LoadBundleManager();
    BundleAssetReference* wave = Reference("boot.wave");
    ASSERT_NE(wave, nullptr);
    // Building the tree makes the reference alone; its asset is fetched by the first Update, since
    // the bundle has Load On Startup set.
    EXPECT_EQ(wave->GetAsset().GetPtr(), nullptr);
    Manager().Update(0.016f);
    EXPECT_TRUE(Manager().IsStartupDone());
    ASSERT_NE(wave->GetAsset().GetPtr(), nullptr);
    // Loaded means that the job has ended, not that it worked, so the failure flag needs a check
    // of its own.
    EXPECT_TRUE(PumpUntil([&] { return wave->GetAsset()->GetState() == BundleAsset::Loaded; }));
    EXPECT_FALSE(wave->GetAsset()->GetLoadFailed());
}

TEST_F(BundleManagerTest, FindEntityResolvesPathsBehindTheRootId)
{
    WriteList("<BundleEntity>alpha</BundleEntity>");
    Write("bundles/alpha.xml", BundleFile("alpha", "<BundleFolder id=\"f\">" + AnimationRef("a", "x.animdata") +
                                                       "</BundleFolder>"));
    Manager().LoadBundleManager();
    GameCore::GameCoreEntity* root = Manager().GetRoot();
    ASSERT_NE(root, nullptr);
    GameCore::GameCoreEntity* alpha = Bundle("alpha");
    ASSERT_NE(alpha, nullptr);
    // Empty segments and trailing blanks after the root id are skipped, so the root id with three
    // dots is still the root, and two dots before alpha still reach it.
    const struct
    {
        std::string path;
        GameCore::GameCoreEntity* expected;
    } cases[] = {
        {c_root, root},
        {std::string(c_root) + "...", root},
        {std::string(c_root) + ". \t\r\n", root},
        {std::string(c_root) + "..alpha", alpha},
        {std::string(c_root) + ".alpha.f.a", alpha->GetFirstChild()->GetFirstChild()},
        {std::string(c_root) + ".beta", nullptr},
        {"alpha", nullptr},
        {"$ROOT_Screen$.alpha", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Manager().FindEntity(AsciiString(c.path.c_str())), c.expected) << c.path;
}

TEST_F(BundleManagerTest, TheListLoadsEachBundleOnceAndRefusesNamesThatClimb)
{
    // This file really exists one folder above the bundles, so a name that climbs out would add
    // another child if it were followed.
    Write("outside.xml", BundleFile("outside", ""));
    // The element's tag does not matter, so Anything still loads two. A name with no file is
    // passed over and a repeated name adds nothing. Both climbing names lead to the outside file:
    // "bundles/sub/../../outside" ends at "outside".
    WriteList("<BundleEntity>one</BundleEntity><BundleEntity>missing</BundleEntity><Anything>two</Anything>"
              "<BundleEntity>one</BundleEntity><BundleEntity>../outside</BundleEntity>"
              "<BundleEntity>sub/../../outside</BundleEntity>");
    Write("bundles/one.xml", BundleFile("one", ""));
    Write("bundles/two.xml", BundleFile("two", ""));
    Write("bundles/broken.xml", "<BundleEntity");
    Manager().LoadBundleManager();
    GameCore::GameCoreEntity* root = Manager().GetRoot();
    ASSERT_NE(root, nullptr);
    std::vector<std::string> ids;
    // Siblings are walked in tree order, so the comparison below checks the order of the list as
    // well as its names.
    for (GameCore::GameCoreEntity* c = root->GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->GetId()._GetPtr());
    EXPECT_EQ(ids, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(root->GetId(), AsciiString(c_root));
    EXPECT_EQ(root->GetEditorHeader()->m_editorId.load(), 8u);
    EXPECT_EQ(Manager().GetRoot()->GetColours(), (HeaderColours{0xFF2A3053u, 0xFF595E7Bu}));

    // A second call would lose the first tree.
    Manager().LoadBundleManager();
    EXPECT_EQ(Manager().GetRoot(), root);
    EXPECT_EQ(root->GetValidChildCount(), 2u);
}

TEST_F(BundleManagerTest, SavesTheListWithUnbundledButNeverUnbundledItself)
{
    WriteList("<BundleEntity>one</BundleEntity>");
    Write("bundles/one.xml", BundleFile("one", AnimationRef("a", "anims/a.animdata"), true));
    Manager().LoadBundleManager();
    // A reference the manager makes for an asset no bundle names lands in "[Unbundled]".
    Manager().LoadSubAnimationInternal(AsciiString("Anims\\Loose.animdata"), true, {});
    // The reference is made on a later pass of the invoke-later queue, not inside the call above,
    // so the bundle appears only after pumping.
    ASSERT_TRUE(PumpUntil([] { return Bundle("[Unbundled]") != nullptr; }));
    Manager().SaveAll();
    FileSystem_BasicMemFS& list = *Manager().GetMemoryFileSystem();
    // The list names [Unbundled] although no file is written for it. The list goes to the
    // manager's own memory file system, the bundles to the editor's.
    EXPECT_EQ(MemoryFile(list, "bundles/bundlemanager.xml"),
              "<BundleManager>\n    <BundleEntity>one</BundleEntity>\n    <BundleEntity>[Unbundled]</BundleEntity>\n"
              "</BundleManager>\n");
    FileSystem_BasicMemFS& editor = Editor().GetFileSystem();
    EXPECT_EQ(MemoryFile(editor, "bundles/[unbundled].xml"), "<missing>");
    const std::string saved = MemoryFile(editor, "bundles/one.xml");
    ASSERT_NE(saved, "<missing>");

    // The saved bundle reads back with its kind, its setting and its reference.
    GameCore::GameCoreEntity* again = GameCore::Serialization::EntitySerializerXML::LoadFromMemory(saved.data(), saved.size());
    BundleEntity* bundle = GameCore::GameCoreEntity::TryCastTo<BundleEntity>(again);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->GetLoadOnStartup());
    BundleAnimationReference* a =
        GameCore::GameCoreEntity::TryCastTo<BundleAnimationReference>(bundle->GetFirstChild());
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetAssetPath()._GetPtr(), "anims/a.animdata");
    // The reloaded entity never joined the manager's tree, so the test has to destroy it itself.
    GameCore::DestroyEntity(again);

    // Naming the bundle directly must write nothing either, not just saving everything.
    Manager().SaveEntity(AsciiString((std::string(c_root) + ".[Unbundled]").c_str()));
    EXPECT_EQ(MemoryFile(editor, "bundles/[unbundled].xml"), "<missing>");
    EXPECT_TRUE(Bundle("one")->IsUnsaved() == false);
}

// With an editor channel, saving everything hands it the list and each bundle as they were written.
TEST_F(BundleManagerTest, SavesReachAnEditorChannelAsWritten)
{
    WriteList("<BundleEntity>one</BundleEntity>");
    Write("bundles/one.xml", BundleFile("one", AnimationRef("a", "anims/a.animdata")));
    Manager().LoadBundleManager();
    std::vector<std::pair<std::string, std::string>> saves;
    {
        // The channel manager lives for this block alone, so the recorded saves are copied out
        // before it goes.
        Testing::EditorChannelManager ui;
        Manager().SaveAll();
        saves = ui.comms.saves;
    }
    // The manager took the main thread's queue while it ran.
    Lattice::SetInvokeLaterTarget(&m_work);
    // The list comes first and the bundle after it, each with the same bytes as its memory file.
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].first, "bundles/bundlemanager.xml 0");
    EXPECT_EQ(saves[0].second, MemoryFile(*Manager().GetMemoryFileSystem(), "bundles/bundlemanager.xml"));
    EXPECT_EQ(saves[1].first, "bundles/one.xml 0");
    EXPECT_EQ(saves[1].second, MemoryFile(Editor().GetFileSystem(), "bundles/one.xml"));
}

TEST_F(BundleManagerTest, TheButtonsActAndReadBackFalse)
{
    WriteAnimation("a.animdata");
    WriteList("<BundleEntity>one</BundleEntity>");
    Write("bundles/one.xml", BundleFile("one", AnimationRef("a", "a.animdata")));
    Manager().LoadBundleManager();
    BundleEntity* one = Bundle("one");
    BundleAssetReference* a = Reference("one.a");
    ASSERT_NE(a, nullptr);
    // Writing false must not start a load; the asset stays unfetched until true is written.
    one->SetLoadContentButton(false);
    EXPECT_EQ(a->GetAsset().GetPtr(), nullptr);
    one->SetLoadContentButton(true);
    EXPECT_FALSE(one->GetLoadContentButton());
    ASSERT_NE(a->GetAsset().GetPtr(), nullptr);
    EXPECT_TRUE(a->IsHeld());
    // The load is waited out here so that the unload below acts on a finished asset.
    EXPECT_TRUE(PumpUntil([&] { return a->GetAsset()->GetState() == BundleAsset::Loaded; }));
    one->SetUnloadContentButton(true);
    EXPECT_FALSE(one->GetUnloadContentButton());
    EXPECT_FALSE(a->IsHeld());
    // Unloading drops the content and the reference's hold, but the reference keeps its asset
    // pointer.
    EXPECT_EQ(a->GetAsset()->GetState(), static_cast<unsigned>(BundleAsset::Unloaded));

    // A bundle whose file path was never set is never unsaved, whatever its flag.
    BundleEntity* loose = GameCore::CreateEntity<BundleEntity>();
    // The flag is set while there is no path yet and shows once a path is given, so setting the
    // path must not clear it.
    loose->SetUnsaved();
    EXPECT_FALSE(loose->IsUnsaved());
    loose->SetAssetFilePath(AsciiString("bundles/loose.xml"));
    EXPECT_TRUE(loose->IsUnsaved());
    GameCore::DestroyEntity(loose);
}

TEST_F(BundleManagerTest, TextureRequestsShareOrSplitByTheirSettings)
{
    WriteList("");
    Manager().LoadBundleManager();
    // The weak handle is locked at once, so the caller gets a strong pointer, or an empty one when
    // the request is refused.
    auto request = [](const char* path, bool wrap, Texture::Pow2RescaleMethod method, bool mips, bool filter) {
        return Manager().LoadTextureInternal(AsciiString(path), wrap, method, mips, filter, false, {}).Lock();
    };
    SmartPtr<BundleTexture> first = request("Textures\\Island\\Rock.PNG", true, Texture::Scale, true, true);
    ASSERT_NE(first.GetPtr(), nullptr);
    EXPECT_STREQ(first->GetAssetPath()._GetPtr(), "textures/island/rock.png");
    // Spelling does not split a request, because paths are normalised first. A difference in wrap,
    // rescale method, mip maps or filter does, as does another file.
    const struct
    {
        const char* path;
        bool wrap;
        Texture::Pow2RescaleMethod method;
        bool mips;
        bool filter;
        bool shared;
    } cases[] = {
        {"/textures/island/rock.png", true, Texture::Scale, true, true, true},
        {"//TEXTURES/Island\\rock.png", true, Texture::Scale, true, true, true},
        {"textures/island/rock.png", false, Texture::Scale, true, true, false},
        {"textures/island/rock.png", true, Texture::Pad, true, true, false},
        {"textures/island/rock.png", true, Texture::Scale, false, true, false},
        {"textures/island/rock.png", true, Texture::Scale, true, false, false},
        {"textures/island/rock2.png", true, Texture::Scale, true, true, false},
    };
    for (const auto& c : cases)
    {
        SmartPtr<BundleTexture> other = request(c.path, c.wrap, c.method, c.mips, c.filter);
        EXPECT_EQ(other.GetPtr() == first.GetPtr(), c.shared) << c.path;
    }
    // The first request plus the five rows that do not share make 6. The loop's own pointers are
    // gone by now, so it is the manager that keeps those assets.
    EXPECT_EQ(Manager().GetAssetCount(), 6u);
    EXPECT_EQ(request("", true, Texture::Scale, true, true).GetPtr(), nullptr);
}

TEST_F(BundleManagerTest, ATextureLoadsOnAWorkerWithItsSamplerSettings)
{
    // 8 by 4 pixels of 4 bytes each make 128 bytes, opaque white.
    std::vector<uint8_t> rgba(8 * 4 * 4, 0xFF);
    std::filesystem::create_directories(m_folder.Path() / "tex");
    ASSERT_TRUE(Linux::WritePngRGBA((m_folder.Path() / "tex/rock.png").string(), rgba.data(), 8, 4));
    WriteList("<BundleEntity>t</BundleEntity>");
    // The path is written Tex\Rock.png while the file is tex/rock.png; it loads because the
    // request uses the normalised path. The second reference names a file that is not there.
    Write("bundles/t.xml",
          "<BundleEntity id=\"t\"><BundleTextureReference id=\"rock\">"
          "<property name=\"TextureName\" data=\"Tex\\Rock.png\" type=\"string\" />"
          "<property name=\"TextureWrap\" data=\"False\" type=\"bool\" />"
          "<property name=\"Filter\" data=\"False\" type=\"bool\" /></BundleTextureReference>"
          "<BundleTextureReference id=\"none\"><property name=\"TextureName\" data=\"tex/none.png\" "
          "type=\"string\" /></BundleTextureReference></BundleEntity>");
    Manager().LoadBundleManager();
    // The bundle does not ask to load on start-up, so the test starts the loads.
    Bundle("t")->LoadContent();
    BundleAssetReference* rock = Reference("t.rock");
    BundleAssetReference* none = Reference("t.none");
    // Both loads must end before the checks. The missing file reaches Loaded too, with the failure
    // flag set and no texture.
    ASSERT_TRUE(PumpUntil([&] {
        return rock->GetAsset()->GetState() == BundleAsset::Loaded && none->GetAsset()->GetState() == BundleAsset::Loaded;
    }));
    BundleTexture* texture = static_cast<BundleTexture*>(rock->GetAsset().GetPtr());
    ASSERT_FALSE(texture->GetLoadFailed());
    SmartPtr<Texture2D> loaded = texture->GetTexture();
    ASSERT_NE(loaded.GetPtr(), nullptr);
    EXPECT_EQ(loaded->m_wrapS, 1u);
    EXPECT_EQ(loaded->m_wrapT, 1u);
    EXPECT_EQ(loaded->m_magFilter, TextureSamplerSettings::TEXTURE_FILTER_NEAREST);
    EXPECT_TRUE(none->GetAsset()->GetLoadFailed());
    EXPECT_EQ(static_cast<BundleTexture*>(none->GetAsset().GetPtr())->GetTexture().GetPtr(), nullptr);
    // The raw texture pointer stays usable after this because the reference still holds the asset;
    // what goes is the loaded texture inside it.
    rock->UnloadContent();
    EXPECT_EQ(texture->GetTexture().GetPtr(), nullptr);
}

// Runs without the fixture, so it registers the entity types itself before it creates any.
TEST(BundleReferenceNames, SetupNiceValuesNamesTheRequest)
{
    GameCore::RegisterEntityTypes();
    RegisterBundleEntityTypes();
    // The id is the path without its extension, then mip maps, rescale method, wrap and filter in
    // that order, so requests for one file that differ in a setting get different ids.
    const struct
    {
        bool wrap;
        Texture::Pow2RescaleMethod method;
        bool mips;
        bool filter;
        const char* id;
    } cases[] = {
        {false, Texture::Pad, true, false, "tex/rock (MIPS,PAD,CLAMP,NOFILTER)"},
        {true, Texture::Scale, false, true, "tex/rock (NOMIPS,SCALE,WRAP,FILTER)"},
    };
    for (const auto& c : cases)
    {
        BundleTextureReference* reference = GameCore::CreateEntity<BundleTextureReference>();
        TextureRequest request;
        request.wrap = c.wrap;
        request.rescaleMethod = c.method;
        request.mipMaps = c.mips;
        request.filter = c.filter;
        reference->SetupNiceValues(AsciiString("tex\\rock.png"), request);
        EXPECT_STREQ(reference->GetId()._GetPtr(), c.id);
        EXPECT_STREQ(reference->GetAssetPath()._GetPtr(), "tex/rock.png");
        // Reading the request back shows that the settings went into the reference and not just
        // into its id.
        const TextureRequest back = reference->GetRequest();
        EXPECT_EQ(back.rescaleMethod, c.method);
        EXPECT_EQ(back.wrap, c.wrap);
        GameCore::DestroyEntity(reference);
    }

    // Only ids the kind made itself follow a new name; any other upscale text means Scale.
    BundleTextureReference* named = GameCore::CreateEntity<BundleTextureReference>();
    // An id of this form counts as made by the kind, so the new name replaces it. With "mine"
    // below, the id stays and the asset path alone follows.
    named->SetId(AsciiString("BundleTexture12"));
    named->textureName.SetValue(AsciiString("Tex\\Sky.png"));
    EXPECT_STREQ(named->GetId()._GetPtr(), "Tex/Sky");
    named->SetId(AsciiString("mine"));
    named->textureName.SetValue(AsciiString("tex/other.png"));
    EXPECT_STREQ(named->GetId()._GetPtr(), "mine");
    EXPECT_STREQ(named->GetAssetPath()._GetPtr(), "tex/other.png");
    named->upscaleMethod.SetValue(AsciiString("Pad"));
    EXPECT_EQ(named->GetRequest().rescaleMethod, Texture::Pad);
    named->upscaleMethod.SetValue(AsciiString("Stretch"));
    EXPECT_EQ(named->GetRequest().rescaleMethod, Texture::Scale);
    GameCore::DestroyEntity(named);

    BundleSoundReference* sound = GameCore::CreateEntity<BundleSoundReference>();
    // The id keeps the capital S while the asset path is lowered.
    sound->SetupNiceValues(AsciiString("sfx/Splash.wav"));
    EXPECT_STREQ(sound->GetId()._GetPtr(), "sfx/Splash");
    EXPECT_STREQ(sound->GetAssetPath()._GetPtr(), "sfx/splash.wav");
    GameCore::DestroyEntity(sound);
    // The cut is at the last dot: "a.b\c.d.e" loses ".e" and keeps the earlier dots, with the
    // backslash turned.
    EXPECT_STREQ(CreateName(AsciiString("a.b\\c.d.e"))._GetPtr(), "a.b/c.d");
    EXPECT_STREQ(CreateName(AsciiString("noext"))._GetPtr(), "noext");
}
} // namespace
} // namespace Bundle
} // namespace Plinth
